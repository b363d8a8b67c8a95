#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

// One argument written for a Windows command line so that the receiving program's
// CommandLineToArgvW (and the C runtime) reads it back unchanged: quoted when it is empty or
// holds a space, tab or quote, with quotes and the backslashes before them escaped.
QString quotedWindowsArgument(const QString& argument);

// The arguments, each quoted as above, separated by single spaces.
QString windowsCommandLine(const QStringList& arguments);

}  // namespace orvo
