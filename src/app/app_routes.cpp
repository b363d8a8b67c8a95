#include "app/app_routes.h"

#include "app/screen_contexts.h"
#include "app/system_tray.h"
#include "view/device/device_view.h"
#include "view/home/my_home_page.h"
#include "view/login/login_view.h"
#include "view/setting/setting_view.h"
#include "widget/app_services.h"
#include "widget/screen_stack.h"

namespace orvo {

void registerRoutes(ScreenStack& navigator, AppServices& services, SystemTray& tray) {
    navigator.setRoute(QStringLiteral("/login"), [&services](const QVariantMap&) {
        return new LoginView(loginContextFor(services));
    });
    navigator.setRoute(QStringLiteral("/setting"), [&services](const QVariantMap&) {
        return new SettingView(settingContextFor(services));
    });
    navigator.setRoute(QString::fromLatin1(MyHomePage::kRoute),
                       [&services, &tray](const QVariantMap&) {
                           auto* home = new MyHomePage(services);
                           tray.homeScreenOpened();
                           return home;
                       });
    navigator.setRoute(QString::fromLatin1(DeviceView::kRoute), [&services](
                                                                    const QVariantMap& arguments) {
        return new DeviceView(services, arguments.value(QStringLiteral("product_code")).toString());
    });
}

QString firstRoute(const ScreenStack& navigator) {
    const QString login = QStringLiteral("/login");
    return navigator.hasRoute(login) ? login : QString::fromLatin1(MyHomePage::kRoute);
}

}  // namespace orvo
