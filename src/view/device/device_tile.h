#pragma once

#include "server/client_registry.h"
#include "widget/pressable_card.h"

class QLabel;

namespace orvo {

// A white card of one registered terminal: "unknown", its display name and device id, and at
// the bottom "최근업데이트:" with its registration time. Tapping it emits clicked(). Read aloud as
// its display name and device id.
class DeviceTile : public PressableCard {
    Q_OBJECT

  public:
    DeviceTile(ConnectionId connection, const Client& client, QWidget* parent = nullptr);

    ConnectionId connection() const { return connection_; }
    const Client& client() const { return client_; }

  signals:
    void clicked(ConnectionId connection, const Client& client);

  private:
    ConnectionId connection_;
    Client client_;
};

// White, corners of radius 8, a slight shadow, 10 units of inner space.
void styleWhiteCard(QWidget& card);
// A text of a white card: dark in either theme, shown as written, wrapped.
QLabel* makeTileLabel(const QString& text, const QFont& font, QWidget* parent);

}  // namespace orvo
