#pragma once

#include <QString>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/awake_while_serving.h"
#include "app/tcp_relay_control.h"
#include "log/diagnostic_log.h"
#include "net/tcp_server.h"
#include "server/client_registry.h"
#include "widget/app_services.h"

namespace orvo {

class Preferences;
class ProgramExit;
class ScreenStack;
class SystemTray;
class WindowManager;

struct MyAppOptions {
    quint16 port = kDefaultPort;
    QString accountUrl;
    std::FILE* diagnosticSink = stderr;
    // An INI file for the preferences; empty for the user's own store.
    QString preferencesFile = {};
    // Whether the window lives in the system tray; empty: wherever the platform offers one.
    std::optional<bool> systemTray = {};
    // The installation's list of approved terminals; empty for its usual place.
    QString knownDevicesFile = {};
    // What keeps the computer awake while the relay serves.
    AwakeWhileServing::MakeRequest powerRequest = consolePowerRequest;
};

// The one application frame "오르보": the screen stack with the named routes, the registry and
// relay server that every screen shares, the window service and the one tray icon. The relay
// server lives as long as the frame, and every way of ending the frame asks first while it
// serves; meanwhile the computer does not go to sleep on idle.
class MyApp : public QWidget {
    Q_OBJECT

  public:
    static constexpr auto kTitle = "오르보";

    explicit MyApp(MyAppOptions options = {}, QWidget* parent = nullptr);
    ~MyApp() override;

    // Opens the first route: the sign-in screen when it is registered, else the home screen.
    void open();

    ScreenStack& navigator() const { return *navigator_; }
    PClient& clients() { return clients_; }
    TcpServer& server() { return server_; }
    SystemTray& tray() const { return *tray_; }
    WindowManager& windowManager() const { return *window_; }
    AppServices& services() { return *services_; }
    ProgramExit& programExit() const { return *exit_; }
    DiagnosticLog& log() { return log_; }

  private:
    DiagnosticLog log_;
    PClient clients_;
    TcpServer server_;
    AwakeWhileServing awake_;
    std::unique_ptr<Preferences> preferences_;
    TcpRelayControl relay_;
    std::unique_ptr<WindowManager> window_;
    ScreenStack* navigator_;
    std::unique_ptr<AppServices> services_;
    std::unique_ptr<ProgramExit> exit_;
    std::unique_ptr<SystemTray> tray_;
};

}  // namespace orvo
