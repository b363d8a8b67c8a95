#include "app/my_app.h"

#include <QVBoxLayout>

#include "app/app_routes.h"
#include "app/program_exit.h"
#include "platform/message_box.h"
#include "platform/preferences.h"
#include "platform/tray_icon.h"
#include "platform/window_manager.h"
#include "view/login/login_view.h"
#include "widget/screen_stack.h"

namespace orvo {

MyApp::MyApp(MyAppOptions options, QWidget* parent)
    : QWidget(parent),
      log_(options.diagnosticSink),
      server_(log_, clients_, options.port),
      tray_(std::make_unique<SystemTray>()),
      window_(std::make_unique<WindowManager>(*this)),
      preferences_(options.preferencesFile.isEmpty()
                       ? std::make_unique<Preferences>()
                       : std::make_unique<Preferences>(options.preferencesFile)),
      navigator_(new ScreenStack(this)) {
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator_);
    exit_ = std::make_unique<ProgramExit>(
        server_, *window_, *navigator_,
        [this] { return qobject_cast<LoginView*>(navigator_->top()) != nullptr; }, askMessageBox);
    connectTrayWindowEntries(*tray_, *window_, *exit_);
    services_.reset(new AppServices{log_, clients_, server_, *navigator_, *tray_, *window_,
                                    *preferences_, options.accountUrl,
                                    [this] { exit_->requestExit(); }});
    registerRoutes(*navigator_, *services_);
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
