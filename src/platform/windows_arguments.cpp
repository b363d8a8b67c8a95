#include "platform/windows_arguments.h"

#include <QRegularExpression>

namespace orvo {

QString quotedWindowsArgument(const QString& argument) {
    const bool plain = !argument.isEmpty() &&
                       !argument.contains(QRegularExpression(QStringLiteral("[ \\t\\n\\v\"]")));
    if (plain) return argument;
    QString quoted(QLatin1Char('"'));
    int backslashes = 0;
    for (const QChar character : argument) {
        if (character == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each stands for half of a doubled pair.
        if (character == QLatin1Char('"')) {
            quoted += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        } else {
            quoted += QString(backslashes, QLatin1Char('\\'));
        }
        quoted += character;
        backslashes = 0;
    }
    // The closing quote follows: the backslashes before it are doubled too.
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

QString windowsCommandLine(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments) quoted << quotedWindowsArgument(argument);
    return quoted.join(QLatin1Char(' '));
}

}  // namespace orvo
