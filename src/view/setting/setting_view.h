#pragma once

#include <QWidget>
#include <functional>

#include "log/diagnostic_log.h"
#include "platform/preferences.h"
#include "server/client_registry.h"
#include "view/setting/ip_address.h"

class QLabel;

namespace orvo {

class PressableCard;
class RelayControl;
class ToggleSwitch;

// What the settings screen needs from the program around it.
struct SettingContext {
    Preferences* preferences = nullptr;
    DiagnosticLog* log = nullptr;
    RelayControl* relay = nullptr;
    // The registered terminals, which turning "등록된 장치만 허용" on approves.
    const PClient* clients = nullptr;
    // The program's Yes/No question; returns kAnswerYes for Yes.
    std::function<int(const QString& question)> ask;
    // Replaces the whole screen stack by the sign-in screen.
    std::function<void()> openLogin;
    // Closes this screen (the title bar's back button).
    std::function<void()> back;
    std::function<InterfaceAddresses()> interfaceAddresses = systemInterfaceAddresses;
};

// The settings screen (route "/setting"): the account with the sign-out, the computer's address,
// the heartbeat setting, the switch "등록된 장치만 허용" and the program's version.
class SettingView : public QWidget {
    Q_OBJECT

  public:
    explicit SettingView(SettingContext context, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildTitleBar();
    QWidget* buildList();
    void initSettingInfo();
    void signOut();
    // The switch shows the relay's mode; a press asks for the other one.
    void knownDevicesOnlyPressed(bool on);
    void redraw();

    SettingContext context_;
    bool initialised_ = false;

    QString ipAddress_;
    QString accountName_;
    QString version_ = QStringLiteral("Unknown");
    QString buildNumber_ = QStringLiteral("Unknown");

    PressableCard* accountCard_;
    QLabel* accountValue_;
    QLabel* addressValue_;
    ToggleSwitch* knownDevicesOnlySwitch_;
    QLabel* versionValue_;
};

}  // namespace orvo
