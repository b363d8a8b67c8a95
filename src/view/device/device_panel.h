#pragma once

#include <QWidget>

#include "server/client_registry.h"

class QToolButton;

namespace orvo {

class PressableCard;

// The side panel of one terminal (widgetDevice): a close control, "unknown" and the display
// name; below, the "재실행" card that orders the terminal to restart. The restart symbol on the
// card is a button of its own that does nothing.
class DevicePanel : public QWidget {
    Q_OBJECT

  public:
    DevicePanel(ConnectionId connection, const Client& client, QWidget* parent = nullptr);

    QToolButton* restartSymbol() const { return restartSymbol_; }

  signals:
    void closePressed();
    void restartPressed(ConnectionId connection, const Client& client);

  private:
    ConnectionId connection_;
    Client client_;
    PressableCard* restartCard_;
    QToolButton* restartSymbol_;
};

// Builds the device panel of one terminal.
DevicePanel* widgetDevice(ConnectionId connection, const Client& client);

}  // namespace orvo
