#include "app/headless_runner.h"

#include <QCoreApplication>
#include <functional>

#include "app/awake_while_serving.h"
#include "app/known_devices_file.h"
#include "app/program_events.h"
#include "app/service_notify.h"
#include "app/service_watchdog.h"
#include "app/stop_request_listener.h"
#include "log/diagnostic_log.h"
#include "log/log_file_sink.h"
#include "log/toolkit_messages.h"
#include "net/server_limits.h"
#include "net/tcp_server.h"
#include "platform/system_event_log.h"

namespace orvo {

namespace {

// Reads the list whole: a list with a bad line is not used at all.
bool admitListedDevices(TcpServer& server, DiagnosticLog& log, const QString& path) {
    KnownDevicesLoad loaded = loadKnownDevicesFile(path, MissingList::isError);
    if (!loaded.ok()) {
        log.writeEvent(knownDevicesUnusable(path, loaded.error));
        return false;
    }
    log.write("등록된 장치만 허용: 승인된 장치 " + std::to_string(loaded.devices.size()) + "개 (" +
              path.toStdString() + ")");
    server.admitKnownDevicesOnly(std::move(loaded.devices));
    return true;
}

}  // namespace

int runHeadless(const CommandLine& commandLine) {
    LogFileSink file;  // outlives the log, which flushes into it when it goes
    DiagnosticLog log;
    log.reportEventsTo(systemEventLog());
    if (!commandLine.logFile.isEmpty()) file.attachTo(log, commandLine.logFile);
    const ToolkitMessageRoute toolkitMessages(log);
    PClient clients;
    TcpServer server(log, clients, commandLine.port, nullptr, serverLimitsFromEnvironment());
    const QString& knownDevicesFile = commandLine.knownDevices;
    std::function<void()> reload;
    if (!knownDevicesFile.isEmpty()) {
        if (!admitListedDevices(server, log, knownDevicesFile)) {
            log.write("장치 목록을 읽지 못해 시작하지 않음");
            return 1;
        }
        reload = [&] {
            if (!admitListedDevices(server, log, knownDevicesFile))
                log.write("장치 목록을 다시 읽지 못해 이전 목록을 그대로 씀");
            // The request is an event of its own: its lines leave when it ends.
            log.flush();
        };
    }
    const StopRequestListener stopRequests(
        RunningAs{true, commandLine.port, commandLine.restartArguments}, reload);
    const AwakeWhileServing awake(server, log, headlessPowerRequest);
    if (!server.startTCPServer()) return 1;
    const quint16 serving = server.serverPort();
    log.writeEvent(relayStarted(serving));
    log.flush();
    notifyServiceReady();
    const ServiceWatchdog watchdog;
    server.startTimer();
    const int exitCode = QCoreApplication::exec();
    notifyServiceStopping();
    // The terminals get what was queued for them and an orderly end before the program goes.
    server.shutDown();
    log.writeEvent(relayStopped(serving));
    log.flush();
    return exitCode;
}

}  // namespace orvo
