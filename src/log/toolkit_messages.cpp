#include "log/toolkit_messages.h"

#include <QString>
#include <atomic>
#include <string>

#include "log/diagnostic_log.h"

namespace orvo {
namespace {

std::atomic<DiagnosticLog*> routedLog{nullptr};

const char* kindOf(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "debug";
        case QtInfoMsg:
            return "info";
        case QtWarningMsg:
            return "warning";
        case QtCriticalMsg:
            return "critical";
        case QtFatalMsg:
            return "fatal";
    }
    return "message";
}

void toLog(QtMsgType type, const QMessageLogContext&, const QString& message) {
    DiagnosticLog* log = routedLog.load();
    if (log == nullptr) return;
    // Messages may come from any thread of the toolkit.
    log->writeFromAnyThread("Qt " + std::string(kindOf(type)) + ": " + message.toStdString());
}

}  // namespace

ToolkitMessageRoute::ToolkitMessageRoute(DiagnosticLog& log) {
    routedLog.store(&log);
    previous_ = qInstallMessageHandler(toLog);
}

ToolkitMessageRoute::~ToolkitMessageRoute() {
    qInstallMessageHandler(previous_);
    routedLog.store(nullptr);
}

}  // namespace orvo
