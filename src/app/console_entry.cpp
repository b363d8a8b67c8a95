#include "app/console_entry.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

#include "app/app_routes.h"
#include "app/console_start_line.h"
#include "app/my_app.h"
#include "app/program_events.h"
#include "app/start_up.h"
#include "app/stop_request_listener.h"
#include "log/log_file_sink.h"
#include "platform/appearance.h"
#include "platform/appearance_watcher.h"
#include "platform/restart_registration.h"
#include "platform/single_instance.h"
#include "platform/system_event_log.h"
#include "platform/window_manager.h"
#include "widget/theme.h"

namespace orvo {

QString defaultLogFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/logs/orvo-server.log");
}

void nameConsoleApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("orvo"));
    QCoreApplication::setApplicationName(QStringLiteral("orvo-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVO_VERSION));
    // The desktop entry gives the window its icon and name in the task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvo-server"));
}

int runConsole(int argc, char* argv[], const CommandLine& commandLine) {
    QApplication application(argc, argv);
    nameConsoleApplication();
    SingleInstance instance;
    if (!instance.claim()) {
        std::fputs(
            "orvo-server: a console is already running in this session; its window was brought to "
            "the front\n",
            stderr);
        return 0;
    }
    // The installer's (or the system's) request to end: no exit question, it has been decided.
    const StopRequestListener stopRequests(RunningAs{false, commandLine.port, {}});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The window may hide to the tray; the program ends only through the exit question.
    QApplication::setQuitOnLastWindowClosed(false);

    QSettings preferences;
    runStartUp(preferences);
    AppearanceWatcher appearance(systemPrefersDark());
    applyTheme(application, appearance.dark());
    // The screens restyle themselves on the palette change this brings.
    QObject::connect(&appearance, &AppearanceWatcher::changed, &application,
                     [&application](bool dark) { applyTheme(application, dark); });

    // The console often has no terminal: its lines also go to a file a technician can read.
    LogFileSink logFile;
    MyAppOptions options;
    options.port = commandLine.port;
    options.accountUrl = commandLine.accountUrl;
    options.knownDevicesFile = commandLine.knownDevices;
    MyApp frame(options);
    frame.log().reportEventsTo(systemEventLog());
    logFile.attachTo(frame.log(),
                     commandLine.logFile.isEmpty() ? defaultLogFilePath() : commandLine.logFile);
    QObject::connect(&frame.windowManager(), &WindowManager::closed, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::showRequested, &frame, [&frame] {
        frame.log().write("두 번째 콘솔이 시작되어 이 창을 앞으로 가져옵니다");
        frame.log().flush();
        frame.windowManager().show();
        frame.windowManager().focus();
    });
    frame.windowManager().showAtStart();
    frame.open();
    frame.log().write(consoleStartLine(firstRoute(frame.navigator())).toStdString());
    const QString notRegistered = registerForRestart(QCoreApplication::arguments().mid(1));
    if (!notRegistered.isEmpty())
        frame.log().write("재시작 등록 실패: " + notRegistered.toStdString());
    frame.log().flush();
    const int exitCode = QApplication::exec();
    const bool serving = frame.server().relay().serverStatus() == ServerStatus::on;
    const quint16 port = frame.server().serverPort();
    // The terminals get what was queued for them and an orderly end before the program goes.
    frame.server().shutDown();
    if (serving) {
        frame.log().writeEvent(relayStopped(port));
        frame.log().flush();
    }
    return exitCode;
}

}  // namespace orvo
