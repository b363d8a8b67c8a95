#pragma once

#include "widget/relay_control.h"

namespace orvo {

class TcpServer;

// The screens' view of the frame's relay server.
class TcpRelayControl : public RelayControl {
    Q_OBJECT

  public:
    explicit TcpRelayControl(TcpServer& server, QObject* parent = nullptr);

    void startOnce() override;
    bool isRunning() const override;
    void run() override;
    void pause() override;
    QString businessStatus() const override;
    const TrafficLog& trafficLog() const override;
    void restartApp(ConnectionId connection, const Client& client) override;

  private:
    TcpServer& server_;
    bool started_ = false;
};

}  // namespace orvo
