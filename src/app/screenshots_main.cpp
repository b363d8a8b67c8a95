// Renders every screen of the console offscreen to PNG files, with a few terminals registered
// over loopback so that the screens show live content:
//     QT_QPA_PLATFORM=offscreen orvo-screenshots <output folder>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/my_app.h"
#include "app/program_exit.h"
#include "app/screenshot_exit_question.h"
#include "app/screenshot_file.h"
#include "view/device/device_grid.h"
#include "view/device/device_tile.h"
#include "view/device/device_view.h"
#include "view/home/my_home_page.h"
#include "view/login/login_view.h"
#include "widget/screen_stack.h"
#include "widget/theme.h"

namespace {

using namespace orvo;

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void settle(int ms) {
    waitUntil([] { return false; }, ms);
}

std::unique_ptr<QTcpSocket> registerTerminal(quint16 port, const QString& productCode,
                                             const QString& deviceId) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    socket->waitForConnected(3000);
    const QString message = QStringLiteral(
                                "{\"cmd\":\"register_client\",\"message_id\":\"%1\","
                                "\"from_product_code\":\"%2\",\"from_device_id\":\"%3\","
                                "\"sales_date\":\"20240305\"}^EOM^")
                                .arg(deviceId.right(8), productCode, deviceId);
    socket->write(message.toUtf8());
    socket->flush();
    return socket;
}

bool save(QWidget& window, const QDir& folder, const QString& name) {
    return saveScreenshot(window.grab(), folder, name);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("orvo"));
    QCoreApplication::setApplicationName(QStringLiteral("orvo-screenshots"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVO_VERSION));
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    QDir().mkpath(folder.path());

    applyTheme(application, false);
    std::FILE* quiet = std::fopen("/dev/null", "w");
    // Preferences and a list of approved terminals of their own, so the user's stored account
    // and the installation's list are neither shown nor changed; no account service, so a
    // sign-in fails at once and shows the account error.
    QTemporaryDir preferencesDir;
    MyAppOptions options;
    options.port = 0;
    options.diagnosticSink = quiet != nullptr ? quiet : stderr;
    options.preferencesFile = preferencesDir.filePath(QStringLiteral("preferences.ini"));
    options.systemTray = false;
    options.knownDevicesFile = preferencesDir.filePath(QStringLiteral("known_devices.txt"));
    MyApp frame(options);
    frame.services().preferences.setUserId(QStringLiteral("store01"));
    frame.resize(1280, 800);
    frame.show();
    ScreenStack& navigator = frame.navigator();
    navigator.replaceAllNamed(QStringLiteral("/home"));
    const quint16 port = frame.server().serverPort();

    const std::vector<std::pair<QString, QString>> terminals = {
        {"main_pos", "A7Hk2pQ9xLm3Nc8Rt5Vw1"},
        {"order_pos", "W3bN8xQ2mK7pL4sD9fG6h"},
        {"order_pos", "W9Lr4tY7uI1oP3aS6dF8g"},
        {"order_tab", "A2sD5fG8hJ1kL4zX7cV0b"},
        {"order_tab", "A6nM9qW2eR5tY8uI1oP4a"},
        {"order_tab", "A1zX3cV5bN7mQ9wE2rT4y"},
        {"order_tab", "A8uI0oP2aS4dF6gH8jK1l"},
        {"order_tab", "A4qW6eR8tY0uI2oP4aS6d"},
        {"order_tab", "A5tG7yH9uJ1iK3oL5pZ7x"},
        {"order_kiosk", "W5gH7jK9lZ1xC3vB5nM7q"},
        {"order_number_display", "W0pO9iU8yT7rE6wQ5aS4d"},
        {"mini_pos", "W2wS4xE6dR8fT0gY2hU4j"},
    };
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const auto& [code, id] : terminals) sockets.push_back(registerTerminal(port, code, id));
    waitUntil([&] { return frame.clients().size() == terminals.size(); });
    // Three terminals leave: their ends are the log's rows.
    for (const std::size_t leaving : {11u, 8u, 7u}) {
        sockets[leaving]->disconnectFromHost();
        settle(50);
    }
    waitUntil([&] { return frame.server().relay().trafficLog().size() == 3; });
    settle(200);

    bool ok = save(frame, folder, QStringLiteral("home.png"));

    auto* home = qobject_cast<MyHomePage*>(navigator.top());
    if (home != nullptr) {
        home->openRow(0);
        settle(300);
        ok &= save(frame, folder, QStringLiteral("home_detail_popup.png"));
        navigator.pop();
        settle(300);
    }

    navigator.pushNamed(QStringLiteral("/device"),
                        {{QStringLiteral("product_code"), QStringLiteral("order_tab")}});
    settle(200);
    ok &= save(frame, folder, QStringLiteral("device.png"));
    if (auto* device = qobject_cast<DeviceView*>(navigator.top());
        device != nullptr && !device->grid().tiles().isEmpty()) {
        auto* tile = qobject_cast<DeviceTile*>(device->grid().tiles().first());
        device->openPanel(tile->connection(), tile->client());
        settle(400);
        ok &= save(frame, folder, QStringLiteral("device_panel.png"));
        navigator.pop();
        settle(300);
    }

    navigator.pushNamed(QStringLiteral("/setting"));
    settle(300);
    ok &= save(frame, folder, QStringLiteral("setting.png"));

    // Only the store's devices admitted: the registered ones are its list, and a stranger waits
    // for approval on its device screen.
    ok &= frame.services().relay.setKnownDevicesOnly(true).isEmpty();
    settle(300);
    ok &= save(frame, folder, QStringLiteral("setting_known_devices_only.png"));
    navigator.pop();
    settle(300);
    sockets.push_back(registerTerminal(port, QStringLiteral("order_tab"),
                                       QStringLiteral("A3fR6tH9kL2mP5sV8xB1n")));
    waitUntil([&] { return !frame.services().relay.waitingDevices().empty(); });
    navigator.pushNamed(QStringLiteral("/device"),
                        {{QStringLiteral("product_code"), QStringLiteral("order_tab")}});
    settle(300);
    ok &= save(frame, folder, QStringLiteral("device_waiting.png"));
    if (auto* device = qobject_cast<DeviceView*>(navigator.top());
        device != nullptr && !device->grid().tiles().isEmpty()) {
        auto* tile = qobject_cast<DeviceTile*>(device->grid().tiles().first());
        device->openPanel(tile->connection(), tile->client());
        settle(400);
        ok &= save(frame, folder, QStringLiteral("device_panel_known_devices_only.png"));
        navigator.pop();
        settle(300);
    }

    navigator.replaceAllNamed(QStringLiteral("/login"));
    settle(300);
    ok &= save(frame, folder, QStringLiteral("login.png"));
    if (auto* login = qobject_cast<LoginView*>(navigator.top())) {
        login->findChild<QLineEdit*>(QStringLiteral("loginPasswordField"))
            ->setText(QStringLiteral("password"));
        login->validateAndSave();
        settle(300);
        ok &= save(frame, folder, QStringLiteral("login_account_error.png"));
    }

    // Signed out while the relay serves: every way out asks first.
    QTimer::singleShot(300, [&] { ok &= shootExitQuestion(folder); });
    frame.programExit().requestExit();

    // The operating system turned dark while the program runs.
    applyTheme(application, true);
    navigator.replaceAllNamed(QStringLiteral("/home"));
    settle(300);
    ok &= save(frame, folder, QStringLiteral("home_dark.png"));
    navigator.pushNamed(QStringLiteral("/setting"));
    settle(300);
    ok &= save(frame, folder, QStringLiteral("setting_dark.png"));
    return ok ? 0 : 1;
}
