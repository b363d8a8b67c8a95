#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "server/client_registry.h"
#include "server/known_devices.h"
#include "server/relay_server.h"
#include "server/traffic_log.h"

namespace orvo {

// What the screens need of the relay: its state to show, run and pause, and a terminal's
// restart. The frame implements it over its relay server, so that screens know nothing of the
// relay's sockets.
class RelayControl : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // Starts the relay and its heartbeat the first time; the relay lives as long as the
    // program, so later calls leave it as it is, running or paused.
    virtual void startOnce() = 0;
    virtual bool isRunning() const = 0;
    // Binds the listener again; on failure the relay stays paused.
    virtual void run() = 0;
    // Empties the traffic log, then closes every registered connection and the listener and
    // empties the registry.
    virtual void pause() = 0;
    virtual QString businessStatus() const = 0;
    // Newest entry first; lives as long as the relay.
    virtual const TrafficLog& trafficLog() const = 0;
    // Orders one registered terminal to restart its application.
    virtual void restartApp(ConnectionId connection, const Client& client) = 0;

    // Store terminals only ("등록된 장치만 허용"): only the devices on the store's list register
    // and relay. Every change of the list is saved before it takes effect; a method that returns
    // text could not save, the text says why, and nothing changed.
    virtual bool knownDevicesOnly() const = 0;
    // Turning it on adopts every terminal registered at this moment.
    virtual QString setKnownDevicesOnly(bool on) = 0;
    virtual const KnownDevices& knownDevices() const = 0;
    // Refused devices that wait for the operator, oldest first.
    virtual const std::vector<WaitingDevice>& waitingDevices() const = 0;
    // Adds a waiting device to the list: its next registration succeeds.
    virtual QString approveDevice(const std::string& productCode, const std::string& deviceId) = 0;
    // Takes a waiting device off the waiting list for the rest of the run.
    virtual void rejectDevice(const std::string& productCode, const std::string& deviceId) = 0;
    // Takes an approved device off the list and closes its connection.
    virtual QString removeKnownDevice(const std::string& productCode,
                                      const std::string& deviceId) = 0;

  signals:
    // The running state, the business status, the traffic log, the mode or its lists changed;
    // at most once per relay event.
    void changed();
    // A device not on the list tried to register and now waits for approval (once per device).
    void deviceWaiting(const orvo::WaitingDevice& device);
};

}  // namespace orvo
