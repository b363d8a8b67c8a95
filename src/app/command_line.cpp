#include "app/command_line.h"

#include <QDir>
#include <QFileInfo>

namespace orvo {
namespace {

// An empty path stays empty: it means no file at all.
QString absolutePath(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isAbsolute()) return path;
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine result;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--headless")) {
            result.headless = true;
            result.restartArguments << argument;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.help = true;
        } else if (argument == QLatin1String("--port") ||
                   argument == QLatin1String("--account-url") ||
                   argument == QLatin1String("--log-file") ||
                   argument == QLatin1String("--known-devices")) {
            if (i + 1 >= arguments.size()) {
                result.error = argument + QStringLiteral(" needs a value");
                return result;
            }
            const QString value = arguments[++i];
            if (argument == QLatin1String("--account-url")) {
                result.accountUrl = value;
                result.restartArguments << argument << value;
                continue;
            }
            if (argument == QLatin1String("--log-file")) {
                result.logFile = value;
                result.restartArguments << argument << absolutePath(value);
                continue;
            }
            if (argument == QLatin1String("--known-devices")) {
                result.knownDevices = value;
                result.restartArguments << argument << absolutePath(value);
                continue;
            }
            bool ok = false;
            const uint port = value.toUInt(&ok);
            if (!ok || port == 0 || port > 65535) {
                result.error =
                    QStringLiteral("--port needs a number from 1 to 65535, not \"%1\"").arg(value);
                return result;
            }
            result.port = static_cast<quint16>(port);
            result.restartArguments << argument << value;
        } else {
            result.error = QStringLiteral("unknown argument \"%1\"").arg(argument);
            return result;
        }
    }
    return result;
}

QString usageText() {
    return QStringLiteral(
        "Usage: orvo-server [--headless] [--port N] [--account-url URL] [--log-file PATH]\n"
        "                   [--known-devices FILE]\n"
        "\n"
        "The store's order server: relays messages between the store's terminals on TCP port\n"
        "62345 and shows the operator console.\n"
        "\n"
        "  --headless         run the relay alone, without a window or sign-in, until SIGINT or\n"
        "                     SIGTERM; diagnostic lines go to standard error\n"
        "  --port N           listen on port N instead of 62345\n"
        "  --account-url URL  base URL of the account service (overrides the stored setting)\n"
        "  --log-file PATH    also write the diagnostic lines to PATH, rotated at 10 MB with 4\n"
        "                     older files kept (PATH.1 to PATH.4); the console does so by\n"
        "                     default in logs/orvo-server.log of its local application data\n"
        "  --known-devices FILE\n"
        "                     admit only the terminals listed in FILE (one a line: product\n"
        "                     code, white space, device id). Headless, this turns the mode on\n"
        "                     and SIGHUP reads the file again; the console keeps the mode as\n"
        "                     set in its settings and approves devices into FILE\n"
        "  --help             show this text\n");
}

}  // namespace orvo
