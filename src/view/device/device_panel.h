#pragma once

#include <QWidget>

#include "server/client_registry.h"

class QToolButton;

namespace orvo {

class PressableCard;

// The side panel of one terminal (widgetDevice): a close control, "unknown" and the display
// name; below, the "재실행" card that orders the terminal to restart. The restart symbol on the
// card is a button of its own that does nothing. While only the store's devices are admitted,
// a "목록에서 삭제" card below takes the terminal off the store's list.
class DevicePanel : public QWidget {
    Q_OBJECT

  public:
    DevicePanel(ConnectionId connection, const Client& client, QWidget* parent = nullptr);

    QToolButton* restartSymbol() const { return restartSymbol_; }
    // Shows or hides the "목록에서 삭제" card.
    void setRemovable(bool removable);

  signals:
    void closePressed();
    void restartPressed(ConnectionId connection, const Client& client);
    void removePressed(const Client& client);

  private:
    ConnectionId connection_;
    Client client_;
    PressableCard* restartCard_;
    QToolButton* restartSymbol_;
    PressableCard* removeCard_;
};

// Builds the device panel of one terminal.
DevicePanel* widgetDevice(ConnectionId connection, const Client& client);

}  // namespace orvo
