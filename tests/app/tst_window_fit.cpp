// The console's window on the screen the test runs on: the whole frame lies in the screen's work
// area and every screen's controls are within reach. CTest runs it on a small screen and at
// 150 % scaling.
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/my_app.h"
#include "platform/host_platform.h"
#include "platform/window_manager.h"
#include "server/product_codes.h"
#include "support/counting_power_request.h"
#include "support/loopback_terminal.h"
#include "view/home/my_home_page.h"
#include "view/home/num_card.h"
#include "widget/screen_stack.h"
#include "widget/theme.h"

using namespace orvo;

namespace {

// The part of the window's current screen that task bars and docks leave free, in global,
// device-independent coordinates. It is asked for anew each time because the window may change
// screens.
QRect workArea(const QWidget& window) {
    return window.screen()->availableGeometry();
}

// Position and size for failure messages: a 300 by 200 rectangle at 10, 20 reads "10,20 300x200".
QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// A control the operator can use: shown, not cut off by what surrounds it, and on the work area.
void verifyReachable(const QWidget* screen, const char* name) {
    const auto* control = screen->findChild<QWidget*>(QString::fromLatin1(name));
    // isVisible() stays true for a control that its parent cuts off, so the visible region is then
    // subtracted from the control's own rectangle. If only the upper 30 rows of a 100x40 button
    // show, a 100x10 strip is left and the check fails.
    QVERIFY2(control != nullptr && control->isVisible(), name);
    // Laid out once the events of the last change have run.
    QTRY_VERIFY2(
        QRegion(control->rect()).subtracted(control->visibleRegion()).isEmpty(),
        qPrintable(QStringLiteral("%1 is cut off: only %2 of %3 is shown")
                       .arg(QLatin1String(name), describe(control->visibleRegion().boundingRect()),
                            describe(control->rect()))));
    // The work area is in global coordinates, so the control's rectangle has to be mapped to them
    // before the two can be compared.
    const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
    QVERIFY2(workArea(*control->window()).contains(onScreen),
             qPrintable(QStringLiteral("%1 at %2 is outside the work area %3")
                            .arg(QLatin1String(name), describe(onScreen),
                                 describe(workArea(*control->window())))));
}

// The whole frame on the work area; the described size wherever the work area holds it, and
// otherwise the work area's whole extent in the direction that lacks room.
void verifyFrameFits(const QWidget& window) {
    const QRect area = workArea(window);
    QTRY_VERIFY2(area.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1, work area %2")
                                .arg(describe(window.frameGeometry()), describe(area))));
    // Read only after the wait above, because the window system may still move the window or add
    // its frame after it is shown.
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // What the title bar and borders add to the client area: a 1296x839 frame around a 1280x800
    // client gives 16x39. It is 0x0 on a platform that draws no frame.
    const QSize frameExtra(frame.width() - client.width(), frame.height() - client.height());
    const QSize described = WindowManager::kMinimumSize;
    // Width and height are judged apart, so a screen may be wide enough and yet too low. If the
    // described width were 1280 and the borders 16, a 1366 wide work area would call for a 1280
    // wide client, and a 1024 wide one for a 1024 wide frame.
    if (described.width() + frameExtra.width() <= area.width()) {
        QCOMPARE(client.width(), described.width());
    } else {
        QCOMPARE(frame.width(), area.width());
    }
    if (described.height() + frameExtra.height() <= area.height()) {
        QCOMPARE(client.height(), described.height());
    } else {
        QCOMPARE(frame.height(), area.height());
    }
}

class WindowFitTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // The screen the run was meant for, such as "1024x768@1" (physical size and scaling).
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize physical = screen->geometry().size() * screen->devicePixelRatio();
        const QString actual = QStringLiteral("%1x%2@%3")
                                   .arg(physical.width())
                                   .arg(physical.height())
                                   .arg(screen->devicePixelRatio());
        qInfo("screen %s, work area %s", qPrintable(actual),
              qPrintable(describe(screen->availableGeometry())));
        const QString expected = qEnvironmentVariable("ORVO_EXPECTED_SCREEN");
        // Without the variable any screen will do. With it, a run that did not get its intended
        // size or scaling fails here instead of passing for a case it never tried.
        if (!expected.isEmpty()) QCOMPARE(actual, expected);
        applyTheme(*qApp, false);
    }

    // Builds a whole application for each test function, so every test starts from the sign-in
    // screen with a newly placed window.
    void init() {
        logFile_ = std::tmpfile();
        // The path is the same for every test function, so preferences stored during one are still
        // there for the next.
        MyAppOptions options{0, QString(), logFile_,
                             preferencesDir_.filePath(QStringLiteral("preferences.ini")), false};
        options.powerRequest = test::countedPowerRequest();
        app_ = std::make_unique<MyApp>(options);
        // As the program starts: the window placed and shown, then the sign-in screen.
        app_->windowManager().showAtStart();
        app_->open();
        // The frame's size and position mean little until the window system has shown the window.
        QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    }

    void cleanup() {
        // The application holds the log file's handle, so it has to be gone before the file is
        // closed.
        app_.reset();
        std::fclose(logFile_);
    }

    void theSignInScreenFitsWithItsButtons() {
        verifyFrameFits(*app_);
        QWidget* screen = app_->navigator().top();
        // The button for the keyboard is asked for on Windows alone; the remaining controls must
        // be there on every platform.
        if (runningPlatform() == HostPlatform::Windows) verifyReachable(screen, "keyboardButton");
        verifyReachable(screen, "exitButton");
        verifyReachable(screen, "loginIdField");
        verifyReachable(screen, "loginPasswordField");
        verifyReachable(screen, "signInButton");
        verifyReachable(screen, "autoLoginSwitch");
    }

    void theHomeScreenFitsAndItsLogScrolls() {
        app_->navigator().replaceAllNamed(QStringLiteral("/home"));
        auto* home = qobject_cast<MyHomePage*>(app_->navigator().top());
        QVERIFY(home != nullptr);
        verifyFrameFits(*app_);
        verifyReachable(home, "runPause");
        verifyReachable(home, "settings");
        verifyReachable(home, "businessStatus");
        const NumCard* mainPos = home->numCard(QString::fromLatin1(product::mainPos.data()));
        QVERIFY(mainPos != nullptr);
        verifyReachable(home, qPrintable(mainPos->objectName()));

        // Terminals that come and go leave more log rows than the window can show at once.
        const int departures = 20;
        // Owned here so that clear() destroys the terminals, which ends their connections all at
        // once.
        std::vector<std::unique_ptr<test::LoopbackTerminal>> terminals;
        for (int i = 0; i < departures; ++i) {
            terminals.push_back(
                std::make_unique<test::LoopbackTerminal>(app_->server().serverPort()));
            QVERIFY(terminals.back()->connected());
            terminals.back()->registerAs(QString::fromLatin1(product::orderKiosk.data()),
                                         QStringLiteral("kiosk-%1").arg(i));
        }
        // All 20 must be registered before any leaves, or some departures would not be those of a
        // known client and the row count below would not hold.
        QTRY_COMPARE(app_->clients().getClientCount(product::orderKiosk),
                     static_cast<std::size_t>(departures));
        terminals.clear();
        auto* table = home->findChild<QTableView*>(QStringLiteral("trafficLog"));
        // A departure makes one row and a registration none, so 20 terminals leave exactly 20
        // rows.
        QTRY_COMPARE(table->model()->rowCount(), departures);
        QTRY_VERIFY(table->verticalScrollBar()->isVisible());
        QVERIFY(table->verticalScrollBar()->maximum() > 0);
        // The name that Qt itself gives to the container of a scroll area's vertical scroll bar.
        // This shows that the bar is not cut off, which its isVisible() alone does not tell.
        verifyReachable(table, "qt_scrollarea_vcontainer");
        // The last row, index 19, must start outside the viewport; otherwise finding it there
        // after the scroll would prove nothing.
        const QRect lastRow = table->visualRect(table->model()->index(departures - 1, 0));
        QVERIFY(!table->viewport()->rect().contains(lastRow));
        table->scrollToBottom();
        // The rectangle is asked for again because visualRect() is relative to the viewport and
        // changes with the scroll position.
        QTRY_VERIFY(table->viewport()->rect().contains(
            table->visualRect(table->model()->index(departures - 1, 0))));
    }

    void theDeviceListFitsWithItsButtons() {
        app_->navigator().replaceAllNamed(QStringLiteral("/home"));
        // The list is opened for one product code, passed as the route's argument, on top of the
        // home screen.
        app_->navigator().pushNamed(
            QStringLiteral("/device"),
            {{QStringLiteral("product_code"), QString::fromLatin1(product::mainPos.data())}});
        QWidget* devices = app_->navigator().top();
        verifyFrameFits(*app_);
        verifyReachable(devices, "back");
        verifyReachable(devices, "restartAll");
    }

    void theSettingsFitWithSignOut() {
        app_->navigator().replaceAllNamed(QStringLiteral("/home"));
        app_->navigator().pushNamed(QStringLiteral("/setting"));
        QWidget* settings = app_->navigator().top();
        verifyFrameFits(*app_);
        verifyReachable(settings, "back");
        verifyReachable(settings, "accountTile");
        verifyReachable(settings, "knownDevicesOnlySwitch");
        verifyReachable(settings, "versionTile");
    }

    // Hiding and showing again must not lose the placement made at the start, so the same frame
    // check is repeated on the window that comes back.
    void theTrayWindowComesBackOnTheWorkArea() {
        app_->navigator().replaceAllNamed(QStringLiteral("/home"));
        WindowManager& window = app_->windowManager();
        window.hideToTray();
        QVERIFY(!app_->isVisible());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
        // Equal limits mean a window of fixed size, which must still hold after the return from
        // the tray.
        QCOMPARE(app_->minimumSize(), app_->maximumSize());
        verifyFrameFits(*app_);
        verifyReachable(app_->navigator().top(), "settings");
    }

  private:
    QTemporaryDir preferencesDir_;
    std::FILE* logFile_ = nullptr;
    std::unique_ptr<MyApp> app_;
};

}  // namespace

QTEST_MAIN(WindowFitTest)
#include "tst_window_fit.moc"
