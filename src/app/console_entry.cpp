#include "app/console_entry.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>

#include "app/my_app.h"
#include "app/start_up.h"
#include "platform/appearance.h"
#include "platform/window_manager.h"
#include "widget/theme.h"

namespace orvo {

int runConsole(int argc, char* argv[], const CommandLine& commandLine) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("orvo"));
    QCoreApplication::setApplicationName(QStringLiteral("orvo-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVO_VERSION));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(MyApp::kTitle));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The window may hide to the tray; the program ends only through the exit question.
    QApplication::setQuitOnLastWindowClosed(false);

    QSettings preferences;
    runStartUp(preferences);
    applyTheme(application, systemPrefersDark());

    MyApp frame({commandLine.port, commandLine.accountUrl});
    QObject::connect(&frame.windowManager(), &WindowManager::closed, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    frame.windowManager().showAtStart();
    frame.open();
    return QApplication::exec();
}

}  // namespace orvo
