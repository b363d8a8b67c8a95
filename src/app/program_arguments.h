#pragma once

#include <QStringList>

namespace orvo {

// The program's arguments, its own name first, as they were given. On Windows they are read
// from the wide command line: `argv` holds them in the ANSI code page, which loses every
// character outside it (Korean in a path, on a Windows of another language).
QStringList programArguments(int argc, char* argv[]);

}  // namespace orvo
