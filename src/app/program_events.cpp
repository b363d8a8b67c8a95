#include "app/program_events.h"

#include <string>

#include "platform/version_info.h"

namespace orvo {

TechnicianEvent relayStarted(quint16 port) {
    const VersionInfo info = programVersionInfo();
    const std::string version = (info.version + QLatin1Char('+') + info.buildNumber).toStdString();
    TechnicianEvent event{TechnicianEventKind::relayStarted,
                          "릴레이 시작: 버전 " + version + ", 포트 " + std::to_string(port),
                          {}};
    return event.with(event_field::version, version).with(event_field::port, std::to_string(port));
}

TechnicianEvent relayStopped(quint16 port) {
    TechnicianEvent event{
        TechnicianEventKind::relayStopped, "릴레이 종료: 포트 " + std::to_string(port), {}};
    return event.with(event_field::port, std::to_string(port));
}

TechnicianEvent knownDevicesUnusable(const QString& path, const QString& error) {
    TechnicianEvent event{TechnicianEventKind::knownDevicesUnusable, error.toStdString(), {}};
    return event.with(event_field::knownDevicesFile, path.toStdString());
}

}  // namespace orvo
