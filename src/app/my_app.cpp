#include "app/my_app.h"

#include <QVBoxLayout>

#include "app/app_routes.h"
#include "app/known_devices_file.h"
#include "app/program_exit.h"
#include "app/system_tray.h"
#include "platform/message_box.h"
#include "platform/preferences.h"
#include "platform/window_manager.h"
#include "view/login/login_view.h"
#include "widget/screen_stack.h"

namespace orvo {

MyApp::MyApp(MyAppOptions options, QWidget* parent)
    : QWidget(parent),
      log_(options.diagnosticSink),
      server_(log_, clients_, options.port),
      awake_(server_, log_, options.powerRequest),
      preferences_(options.preferencesFile.isEmpty()
                       ? std::make_unique<Preferences>()
                       : std::make_unique<Preferences>(options.preferencesFile)),
      relay_(server_, *preferences_, log_,
             options.knownDevicesFile.isEmpty() ? defaultKnownDevicesPath()
                                                : options.knownDevicesFile),
      window_(std::make_unique<WindowManager>(*this)),
      navigator_(new ScreenStack(this)) {
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator_);
    exit_ = std::make_unique<ProgramExit>(
        server_, *window_, *navigator_,
        [this] { return qobject_cast<LoginView*>(navigator_->top()) != nullptr; }, askMessageBox);
    tray_ = std::make_unique<SystemTray>(
        relay_, *window_, [this] { exit_->requestExit(); }, options.systemTray);
    services_.reset(new AppServices{log_, clients_, relay_, *navigator_, *preferences_,
                                    options.accountUrl, [this] { exit_->requestExitLater(); },
                                    [](const QString& question) {
                                        return askMessageBox(
                                            question, QString::fromUtf8(ProgramExit::kCaption));
                                    }});
    registerRoutes(*navigator_, *services_, *tray_);
}

MyApp::~MyApp() {
    // The screens unsubscribe from the registry and the server, so they go first.
    exit_.reset();
    delete navigator_;
}

void MyApp::open() {
    navigator_->replaceAllNamed(firstRoute(*navigator_));
}

}  // namespace orvo
