#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvo {

struct CommandLine {
    bool headless = false;
    bool help = false;
    quint16 port = 62345;
    QString accountUrl;    // --account-url; empty when not given
    QString logFile;       // --log-file; empty when not given
    QString knownDevices;  // --known-devices; empty when not given
    QString error;         // set when the arguments cannot be used
    // The arguments after the program's name, in their order, with the relative paths of
    // --log-file and --known-devices made absolute: they start the program again as it runs
    // now from any folder (the installer starts it from its own).
    QStringList restartArguments;
};

CommandLine parseCommandLine(const QStringList& arguments);
QString usageText();

}  // namespace orvo
