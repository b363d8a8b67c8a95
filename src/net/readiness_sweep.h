#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

namespace orvo {

class Listener;
class Transport;

// A fallback for systems that may not report a socket's readiness again (Windows under Wine
// after the event loop re-selects a socket): every period it lets the listener accept what
// waits and the transport look at its busy connections. Connections do not depend on it: their
// reports on Windows come from a watch that never re-selects.
class ReadinessSweep : public QObject {
    Q_OBJECT

  public:
    ReadinessSweep(Listener& listener, Transport& transport, std::chrono::milliseconds period);

  private:
    void sweep();

    Listener& listener_;
    Transport& transport_;
    QTimer timer_;
};

}  // namespace orvo
