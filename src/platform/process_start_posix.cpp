#include <QFileInfo>
#include <QProcess>

#include "platform/process_start.h"

namespace orvo {

bool startDetachedProcess(const QString& program, const QStringList& arguments, QString* error) {
    if (!QFileInfo(program).isFile()) {
        if (error) *error = QStringLiteral("%1 does not exist").arg(program);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached()) {
        if (error) *error = QStringLiteral("%1: %2").arg(program, process.errorString());
        return false;
    }
    return true;
}

}  // namespace orvo
