#include "app/screen_contexts.h"

#include <QCoreApplication>
#include <QDialog>

#include "platform/app_directory.h"
#include "platform/device_id.h"
#include "platform/message_box.h"
#include "widget/app_services.h"
#include "widget/message_alert.h"
#include "widget/screen_stack.h"

namespace orvo {

LoginContext loginContextFor(AppServices& services) {
    LoginContext context;
    context.preferences = &services.preferences;
    context.log = &services.log;
    context.accountUrlOverride = services.accountUrl;
    context.localDeviceId = localDeviceId();
    context.appSupportPath = appSupportPath();
    ScreenStack* navigator = &services.navigator;
    context.openHome = [navigator] { navigator->replaceAllNamed(QStringLiteral("/home")); };
    context.exitProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };
    context.requestExit = services.requestExit;
    context.showMessageBox = [](QWidget* parent, const QString& title, const QString& content,
                                std::function<void()> closed) {
        QDialog* alert = showMessageBox(parent, title, content);
        QObject::connect(alert, &QDialog::finished, alert,
                         [closed = std::move(closed)](int) { closed(); });
    };
    context.askMessageBox = askMessageBox;
    return context;
}

SettingContext settingContextFor(AppServices& services) {
    SettingContext context;
    context.preferences = &services.preferences;
    context.log = &services.log;
    context.relay = &services.relay;
    context.clients = &services.clients;
    context.ask = services.ask;
    ScreenStack* navigator = &services.navigator;
    context.openLogin = [navigator] { navigator->replaceAllNamed(QStringLiteral("/login")); };
    context.back = [navigator] { navigator->pop(); };
    return context;
}

}  // namespace orvo
