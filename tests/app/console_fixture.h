#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

#include "app/my_app.h"
#include "support/captured_log.h"
#include "support/counting_power_request.h"
#include "widget/screen_stack.h"
#include "widget/theme.h"

namespace orvo::test {

// A console's options on an ephemeral port with its preferences and its list of approved
// terminals in `dir`, never the user's own or the installation's, and its power request
// counted into `powerRequests`.
inline MyAppOptions isolatedOptions(
    const QTemporaryDir& dir, std::FILE* diagnosticSink, bool useTray,
    std::shared_ptr<PowerRequestCounts> powerRequests = std::make_shared<PowerRequestCounts>()) {
    MyAppOptions options;
    options.port = 0;
    options.diagnosticSink = diagnosticSink;
    options.preferencesFile = dir.filePath(QStringLiteral("preferences.ini"));
    options.systemTray = useTray;
    options.knownDevicesFile = dir.filePath(QStringLiteral("known_devices.txt"));
    options.powerRequest = countedPowerRequest(std::move(powerRequests));
    return options;
}

// The whole console on an ephemeral loopback port, opened on the home screen in a 1280 x 800
// window, with its diagnostic lines captured and files of its own.
class ConsoleFixture {
  public:
    explicit ConsoleFixture(bool useTray = false) {
        applyTheme(*qApp, false);
        app_ = std::make_unique<MyApp>(
            isolatedOptions(files_, logLines_.file(), useTray, powerRequests_));
        app_->resize(1280, 800);
        app_->show();
        app_->navigator().replaceAllNamed(QStringLiteral("/home"));
    }

    MyApp& app() { return *app_; }
    ScreenStack& navigator() { return app_->navigator(); }
    quint16 port() { return app_->server().serverPort(); }
    PowerRequestCounts& powerRequests() { return *powerRequests_; }
    QString knownDevicesPath() const {
        return files_.filePath(QStringLiteral("known_devices.txt"));
    }

    template <typename Screen>
    Screen* top() {
        return qobject_cast<Screen*>(navigator().top());
    }

    // Everything written to the diagnostic log so far.
    QString logText() {
        app_->log().flush();
        return logLines_.text();
    }

  private:
    QTemporaryDir files_;
    std::shared_ptr<PowerRequestCounts> powerRequests_ = std::make_shared<PowerRequestCounts>();
    // Before the console, which writes into it to its end.
    CapturedLines logLines_;
    std::unique_ptr<MyApp> app_;
};

}  // namespace orvo::test
