#pragma once

#include <QObject>
#include <QString>

#include "server/client_registry.h"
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

  signals:
    // The running state, the business status or the traffic log changed; at most once per
    // relay event.
    void changed();
};

}  // namespace orvo
