#pragma once

#include <QFrame>

#include "server/client_registry.h"

namespace orvo {

// A white card of one registered terminal: "unknown", its display name and device id, and at
// the bottom "최근업데이트:" with its registration time. Tapping it emits clicked().
class DeviceTile : public QFrame {
    Q_OBJECT

  public:
    DeviceTile(ConnectionId connection, const Client& client, QWidget* parent = nullptr);

    ConnectionId connection() const { return connection_; }
    const Client& client() const { return client_; }

  signals:
    void clicked(ConnectionId connection, const Client& client);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    ConnectionId connection_;
    Client client_;
};

// White, corners of radius 8, a slight shadow, 10 units of inner space.
void styleWhiteCard(QFrame& card);

}  // namespace orvo
