#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "widget/relay_control.h"

namespace orvo {

class DiagnosticLog;
class Preferences;
class TcpServer;

// The screens' view of the frame's relay server. The mode "등록된 장치만 허용" is the user's
// preference; its list is the installation's file, read afresh before every change so that a
// technician's edits are kept.
class TcpRelayControl : public RelayControl {
    Q_OBJECT

  public:
    TcpRelayControl(TcpServer& server, Preferences& preferences, DiagnosticLog& log,
                    QString knownDevicesPath, QObject* parent = nullptr);

    void startOnce() override;
    bool isRunning() const override;
    void run() override;
    void pause() override;
    QString businessStatus() const override;
    const TrafficLog& trafficLog() const override;
    void restartApp(ConnectionId connection, const Client& client) override;

    bool knownDevicesOnly() const override;
    QString setKnownDevicesOnly(bool on) override;
    const KnownDevices& knownDevices() const override;
    const std::vector<WaitingDevice>& waitingDevices() const override;
    QString approveDevice(const std::string& productCode, const std::string& deviceId) override;
    void rejectDevice(const std::string& productCode, const std::string& deviceId) override;
    QString removeKnownDevice(const std::string& productCode, const std::string& deviceId) override;

  private:
    // The mode as the preference left it, with the list saved last time.
    void admitSavedList();
    // Reads the file, lets `edit` change its text, saves it and hands the list to the relay.
    // Returns why it could not, with nothing changed.
    QString changeList(const std::function<std::string(std::string)>& edit);
    void announceNewlyWaiting();

    TcpServer& server_;
    Preferences& preferences_;
    DiagnosticLog& log_;
    QString knownDevicesPath_;
    std::uint64_t announcedUpTo_ = 0;  // sequence of the last waiting device announced
    bool started_ = false;
};

}  // namespace orvo
