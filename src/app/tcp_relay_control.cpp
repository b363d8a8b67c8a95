/*
 * Gives the screens control of the TCP relay: starting, pausing, its log events and the mode that
 * admits only known terminals. That mode lives in three places, the list file, the server's
 * admitted list and the saved preference, and the methods here keep them in step. Edits of the
 * list all pass through changeList(). The server's state signal is passed on as changed(), after
 * devices that newly wait have been announced.
 */
#include "app/tcp_relay_control.h"

#include <QFile>
#include <utility>

#include "app/known_devices_file.h"
#include "app/program_events.h"
#include "log/diagnostic_log.h"
#include "net/tcp_server.h"
#include "platform/preferences.h"
#include "server/date_time.h"

namespace orvo {

TcpRelayControl::TcpRelayControl(TcpServer& server, Preferences& preferences, DiagnosticLog& log,
                                 QString knownDevicesPath, QObject* parent)
    : RelayControl(parent),
      server_(server),
      preferences_(preferences),
      log_(log),
      knownDevicesPath_(std::move(knownDevicesPath)) {
    connect(&server_, &TcpServer::serverStateChanged, this, [this] {
        announceNewlyWaiting();
        emit changed();
    });
}

// Later calls do nothing, even after a pause(); run() is what starts the relay again.
void TcpRelayControl::startOnce() {
    if (std::exchange(started_, true)) return;
    // Before run(), so that no terminal can register ahead of the restriction.
    if (preferences_.knownDevicesOnly()) admitSavedList();
    run();
    server_.startTimer();
}

void TcpRelayControl::admitSavedList() {
    // Turning the mode on always writes the list, so a list that is gone was removed on purpose
    // (the uninstaller's settings choice, a technician): the mode goes with it rather than shut
    // every terminal out.
    if (!QFile::exists(knownDevicesPath_)) {
        log_.write("등록된 장치만 허용: 목록 파일 " + knownDevicesPath_.toStdString() +
                   "이 없어 끔");
        // Saved as off, so the next start does not look for the list again.
        preferences_.setKnownDevicesOnly(false);
        return;
    }
    KnownDevicesLoad loaded = loadKnownDevicesFile(knownDevicesPath_, MissingList::isError);
    if (!loaded.ok()) {
        // Closed rather than open: no terminal registers until the file is mended or the
        // operator turns the mode off.
        log_.writeEvent(knownDevicesUnusable(knownDevicesPath_, loaded.error));
        log_.write("등록된 장치만 허용: 목록을 읽지 못해 승인된 장치 없이 시작함");
    }
    server_.admitKnownDevicesOnly(std::move(loaded.devices));
}

bool TcpRelayControl::isRunning() const {
    return server_.relay().serverStatus() == ServerStatus::on;
}

void TcpRelayControl::run() {
    // A relay that already runs is left alone, and neither that case nor a failed start logs a
    // start event.
    if (isRunning() || !server_.startTCPServer()) return;
    log_.writeEvent(relayStarted(server_.serverPort()));
    log_.flush();
}

void TcpRelayControl::pause() {
    // Both are read before the stop, which changes the status and may change the port; the event
    // below needs the values from before.
    const bool wasRunning = isRunning();
    const quint16 port = server_.serverPort();
    server_.clearTrafficLog();
    server_.stopTCPServer();
    // Pausing a paused relay still clears the traffic log but logs no second stop.
    if (!wasRunning) return;
    log_.writeEvent(relayStopped(port));
    log_.flush();
}

QString TcpRelayControl::businessStatus() const {
    return QString::fromStdString(server_.relay().businessStatus());
}

const TrafficLog& TcpRelayControl::trafficLog() const {
    return server_.relay().trafficLog();
}

void TcpRelayControl::restartApp(ConnectionId connection, const Client& client) {
    server_.sendRestartApp(connection, client);
}

// The mode is on exactly when the relay holds a list. An empty list is not the same as none: it
// keeps the mode on and admits nobody.
bool TcpRelayControl::knownDevicesOnly() const {
    return server_.relay().knownDevices() != nullptr;
}

QString TcpRelayControl::setKnownDevicesOnly(bool on) {
    if (on == knownDevicesOnly()) return {};
    if (!on) {
        // The list file stays, so turning the mode on again adds the terminals registered at that
        // time to those already in it.
        preferences_.setKnownDevicesOnly(false);
        server_.admitEveryone();
        return {};
    }
    // The terminals registered now are the store's own: adopting them keeps the store from
    // locking itself out.
    const QString error = changeList([this](std::string text) {
        const std::string now = formatDateTime();
        std::vector<KnownDevice> registered;
        for (const auto& [order, entry] : server_.clients().all())
            registered.push_back({entry->client.productCode, entry->client.deviceId, now, {}});
        return withKnownDevices(std::move(text), registered);
    });
    // Only after the list was saved: on an error the mode stays off and the preference keeps its
    // value.
    if (error.isEmpty()) preferences_.setKnownDevicesOnly(true);
    return error;
}

const KnownDevices& TcpRelayControl::knownDevices() const {
    // The caller gets a reference, so the empty list for the mode being off has to outlive the
    // call.
    static const KnownDevices none;
    const KnownDevices* devices = server_.relay().knownDevices();
    return devices ? *devices : none;
}

const std::vector<WaitingDevice>& TcpRelayControl::waitingDevices() const {
    return server_.relay().waitingDevices();
}

QString TcpRelayControl::approveDevice(const std::string& productCode,
                                       const std::string& deviceId) {
    // Not just a shortcut: changeList() ends by admitting known devices only, so going on here
    // would turn the mode on. removeKnownDevice() returns early for the same reason.
    if (!knownDevicesOnly()) return {};
    return changeList([&](std::string text) {
        return withKnownDevices(std::move(text), {{productCode, deviceId, formatDateTime(), {}}});
    });
}

void TcpRelayControl::rejectDevice(const std::string& productCode, const std::string& deviceId) {
    server_.rejectWaitingDevice(productCode, deviceId);
}

QString TcpRelayControl::removeKnownDevice(const std::string& productCode,
                                           const std::string& deviceId) {
    if (!knownDevicesOnly()) return {};
    return changeList(
        [&](std::string text) { return withoutKnownDevice(text, productCode, deviceId); });
}

// Reads the file afresh, edits its text, saves it and only then hands the list to the server. If
// reading fails, nothing is written; if reading or saving fails, the server keeps the list it had
// and the error text is returned. An empty string means success.
QString TcpRelayControl::changeList(const std::function<std::string(std::string)>& edit) {
    // A missing file counts as an empty list here, because turning the mode on for the first time
    // has to create it.
    KnownDevicesLoad loaded = loadKnownDevicesFile(knownDevicesPath_, MissingList::isEmpty);
    QString error = loaded.error;
    KnownDevicesParse edited;
    if (error.isEmpty()) {
        const std::string text = edit(std::move(loaded.text));
        edited = parseKnownDevices(text);  // the edits keep a list that parses
        error = saveKnownDevicesFile(knownDevicesPath_, text);
    }
    if (!error.isEmpty()) {
        log_.write(error.toStdString());
        log_.flush();  // no relay event follows to hand the line out
        return error;
    }
    server_.admitKnownDevicesOnly(std::move(edited.devices));
    return {};
}

// Announces each waiting device once, by its sequence number. With announcedUpTo_ at 3 and devices
// 2, 3 and 5 waiting, only 5 is announced and the mark moves to 5. This relies on the devices
// being listed in rising sequence.
void TcpRelayControl::announceNewlyWaiting() {
    for (const WaitingDevice& device : server_.relay().waitingDevices()) {
        if (device.sequence <= announcedUpTo_) continue;
        // Moved before the signal, so that a slot that leads back here does not announce the same
        // device twice.
        announcedUpTo_ = device.sequence;
        emit deviceWaiting(device);
    }
}

}  // namespace orvo
