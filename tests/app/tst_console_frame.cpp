// The frame as a whole: routes, the relay that outlives the home screen, the tray and window
// path, and the exit question that never stalls the relay.
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/console_entry.h"
#include "app/console_fixture.h"
#include "app/program_exit.h"
#include "app/system_tray.h"
#include "platform/message_box.h"
#include "platform/window_manager.h"
#include "support/loopback_terminal.h"
#include "support/question_answerer.h"
#include "view/home/my_home_page.h"
#include "view/home/num_card.h"
#include "view/login/login_view.h"
#include "view/setting/setting_view.h"
#include "widget/ui_driver.h"

using namespace orvo;
using test::answerNextQuestion;
using test::LoopbackTerminal;
using test::ShownQuestion;

namespace {

QAction* trayAction(MyApp& app, const QString& label) {
    // Compares the visible text exactly, so the labels used in the tests must be those of the
    // menu. A separator does not match them, and a label that is not there gives null.
    for (QAction* action : app.tray().contextMenu()->actions()) {
        if (action->text() == label) return action;
    }
    return nullptr;
}

// The ways to end the program that leaveBy() can take; the exit tests use them as table rows.
enum class WayOut { exitButton, windowClose, trayExit };

// Uses one way of ending the program on the frame's current screen.
void leaveBy(MyApp& app, WayOut way) {
    switch (way) {
        case WayOut::exitButton:
            // Looks on the top screen alone, so this way needs the sign-in screen to be the
            // current one.
            test::click(
                app.navigator().top()->findChild<QToolButton*>(QStringLiteral("exitButton")));
            break;
        case WayOut::windowClose:
            // close() can be refused by the window, so returning from it does not mean that the
            // program has ended.
            app.close();
            break;
        case WayOut::trayExit:
            trayAction(app, QStringLiteral("종료"))->trigger();
            break;
    }
}

}  // namespace

// Needed for WayOut to be stored in the test tables, and placed at global scope as the macro
// demands.
Q_DECLARE_METATYPE(WayOut)

class TestConsoleFrame : public QObject {
    Q_OBJECT

  private slots:
    void opensOnTheSignInScreenWithNothingBelow() {
        // Declared before the app, so the directory is removed after the app that uses it is gone.
        // The test builds its own MyApp because ConsoleFixture already stands on the home screen.
        QTemporaryDir files;
        MyApp app(test::isolatedOptions(files, stderr, false));
        app.open();
        QCOMPARE(app.windowTitle(), QStringLiteral("오르보"));
        QCOMPARE(app.navigator().depth(), 1);
        QVERIFY(qobject_cast<LoginView*>(app.navigator().top()) != nullptr);
    }

    void aLaterHomeScreenShowsTheRunningServer() {
        test::ConsoleFixture console;
        const quint16 port = console.port();
        LoopbackTerminal terminal(port);
        terminal.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-1"));
        // QCOMPARE needs the same type on both sides, hence the explicit std::size_t.
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});

        // A sign-out and a new sign-in replace the whole stack with a new home screen.
        console.navigator().replaceAllNamed(QStringLiteral("/home"));
        // Fetched after the replacement, because the earlier home page left the stack with it.
        auto* home = console.top<MyHomePage>();
        // The same port and a running status show that the server was not started anew for the
        // second home screen.
        QCOMPARE(console.port(), port);
        QVERIFY(console.app().server().relay().serverStatus() == ServerStatus::on);
        // The terminal registered while the earlier page was up, so the new card has to take its
        // count from the running server.
        QTRY_COMPARE(home->numCard(QStringLiteral("order_pos"))->countText(), QStringLiteral("1"));

        terminal.send(R"({"cmd":"get_business_status","from_product_code":"order_pos",)"
                      R"("from_device_id":"POS-1"})");
        // The connection made before the replacement still gets its answer.
        QTRY_COMPARE(terminal.framesWithCmd(QStringLiteral("ack_get_business_status")).size(), 1);
    }

    void theSettingsButtonOpensTheSettingsScreen() {
        test::ConsoleFixture console;
        test::click(console.top<MyHomePage>()->findChild<QToolButton*>(QStringLiteral("settings")));
        // The settings screen lies over the home screen instead of replacing it, which makes two.
        QCOMPARE(console.navigator().depth(), 2);
        QVERIFY(console.top<SettingView>() != nullptr);
    }

    void trayMenuTicksAndTooltips() {
        test::ConsoleFixture console(true);
        MyApp& app = console.app();
        QStringList labels;
        // A separator is written as "|", so the comparison covers its place as well as the labels.
        for (QAction* action : app.tray().contextMenu()->actions())
            labels << (action->isSeparator() ? QStringLiteral("|") : action->text());
        QCOMPARE(labels, (QStringList{"열기", "서버 시작", "서버 중지", "|", "종료"}));
        QCOMPARE(app.tray().toolTip(), QString());

        trayAction(app, QStringLiteral("서버 시작"))->trigger();
        QTRY_COMPARE(app.tray().toolTip(), QStringLiteral("서버 실행 중"));
        QVERIFY(trayAction(app, QStringLiteral("서버 시작"))->isChecked());
        QVERIFY(!trayAction(app, QStringLiteral("서버 중지"))->isChecked());

        trayAction(app, QStringLiteral("서버 중지"))->trigger();
        // Choosing the stop entry changes the tool tip to the paused text, although the relay's
        // status checked below is still on.
        QTRY_COMPARE(app.tray().toolTip(), QStringLiteral("일시 정지 중"));
        // A tick once set stays; neither entry starts or stops the server.
        QVERIFY(trayAction(app, QStringLiteral("서버 시작"))->isChecked());
        QVERIFY(trayAction(app, QStringLiteral("서버 중지"))->isChecked());
        QVERIFY(app.server().relay().serverStatus() == ServerStatus::on);
        // The icon does not follow these two entries either; it changes with the run/pause button,
        // as trayIconFollowsRunPause() shows.
        QCOMPARE(app.tray().iconName(), QStringLiteral("default"));
    }

    void trayIconFollowsRunPause() {
        test::ConsoleFixture console(true);
        MyApp& app = console.app();
        auto* runPause = console.top<MyHomePage>()->findChild<QToolButton*>("runPause");
        QCOMPARE(app.tray().iconPath(), QStringLiteral("assets/images/orvo_tray_icon.ico"));
        QVERIFY(!app.tray().icon().icon().isNull());
        // Once the home screen exists the icon is in the tray (on Windows: Shell_NotifyIcon).
        QVERIFY(app.tray().icon().isVisible());
        // The first click pauses and switches the icon file, the second one resumes and brings the
        // first file back.
        runPause->click();
        QCOMPARE(app.tray().iconPath(),
                 QStringLiteral("assets/images/orvo_tray_icon_original.ico"));
        QVERIFY(!app.tray().icon().icon().isNull());
        runPause->click();
        QCOMPARE(app.tray().iconPath(), QStringLiteral("assets/images/orvo_tray_icon.ico"));
        // Run and pause leave the tool tip empty; it is the menu's start and stop entries that set
        // it.
        QCOMPARE(app.tray().toolTip(), QString());
    }

    void theTrayStaysWithTheRelayAcrossASignOut() {
        test::ConsoleFixture console(true);
        MyApp& app = console.app();
        // Pauses the relay before the sign-out, so the later checks can tell a home screen that
        // takes over the state from one that starts with the running icon.
        console.top<MyHomePage>()->findChild<QToolButton*>("runPause")->click();
        trayAction(app, QStringLiteral("서버 시작"))->trigger();
        QTRY_VERIFY(trayAction(app, QStringLiteral("서버 시작"))->isChecked());
        // Chosen again, a ticked entry stays ticked.
        trayAction(app, QStringLiteral("서버 시작"))->trigger();
        QTRY_VERIFY(trayAction(app, QStringLiteral("서버 시작"))->isChecked());

        // Signed out, the icon stays and still brings the window back.
        console.navigator().replaceAllNamed(QStringLiteral("/login"));
        QVERIFY(app.tray().icon().isVisible());
        // Emits what a left click on the icon would, as the test has no way to click in the real
        // notification area.
        emit app.tray().icon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(app.isVisible());

        // A new home screen shows the paused relay as it is, hides the window again and starts
        // its menu without ticks.
        console.navigator().replaceAllNamed(QStringLiteral("/home"));
        QCOMPARE(app.tray().iconName(), QStringLiteral("original"));
        QCOMPARE(app.tray().iconPath(),
                 QStringLiteral("assets/images/orvo_tray_icon_original.ico"));
        QVERIFY(!app.isVisible());
        QVERIFY(!trayAction(app, QStringLiteral("서버 시작"))->isChecked());
    }

    void theWindowHidesToTheTrayAndComesBack() {
        test::ConsoleFixture console(true);
        MyApp& app = console.app();
        // With a tray the console starts hidden, so the later visibility checks show that the icon
        // and the menu brought the window back.
        QVERIFY(!app.isVisible());
        QCOMPARE(app.size(), QSize(1280, 800));
        // Equal limits mean that the window cannot be resized.
        QCOMPARE(app.minimumSize(), app.maximumSize());

        emit app.tray().icon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(app.isVisible());
        app.hide();
        trayAction(app, QStringLiteral("열기"))->trigger();
        QTRY_VERIFY(app.isVisible());
        // A right click only opens the menu.
        app.hide();
        emit app.tray().icon().activated(QSystemTrayIcon::Context);
        // Gives a window that was wrongly told to show the time to do so; checked at once, the
        // next line could pass too early.
        QTest::qWait(20);
        QVERIFY(!app.isVisible());
    }

    void theFirstHideToTheTraySaysOnceWhereTheProgramWent() {
        const QStringList notice{
            QStringLiteral("오르보 서버는 알림 영역에서 계속 실행됩니다. 아이콘을 클릭하면 창이 "
                           "다시 열립니다.")};
        test::ConsoleFixture console(true);
        QCOMPARE(console.app().tray().shownMessages(), notice);
        // A sign-out and a new sign-in hide the window again, without a second notification.
        console.navigator().replaceAllNamed(QStringLiteral("/login"));
        // The return to the home screen hides the window a second time, and the list must still
        // hold the single notice.
        console.navigator().replaceAllNamed(QStringLiteral("/home"));
        QVERIFY(!console.app().isVisible());
        QCOMPARE(console.app().tray().shownMessages(), notice);

        // Without a tray the window is not hidden, so there is nothing to announce.
        test::ConsoleFixture withoutTray(false);
        QVERIFY(withoutTray.app().tray().shownMessages().isEmpty());
    }

    void aDeviceThatStartsWaitingIsAnnouncedByTheTrayOnce() {
        test::ConsoleFixture console(true);
        MyApp& app = console.app();
        // Switched on before the first attempt, so the unknown device is turned away and put on
        // the waiting list instead of being registered.
        QCOMPARE(app.services().relay.setKnownDevicesOnly(true), QString());
        const QString waiting = QStringLiteral("승인 대기 중인 장치: 오더탭 TAB-X");
        // Its second try is the same device waiting.
        for (int attempt = 0; attempt < 2; ++attempt) {
            LoopbackTerminal stranger(console.port());
            // Both passes use the same product and device id over a new connection, which must
            // count as one waiting device.
            stranger.registerAs(QStringLiteral("order_tab"), QStringLiteral("TAB-X"));
            QVERIFY(stranger.waitForDisconnect());
        }
        QTRY_COMPARE(app.tray().shownMessages().count(waiting), 1);
        // QTRY_COMPARE stops at the first match. The wait and the second count catch an
        // announcement that would come late from the second try.
        QTest::qWait(50);
        QCOMPARE(app.tray().shownMessages().count(waiting), 1);
        // The two messages are the notice about the hidden window and the announcement of TAB-X.
        QCOMPARE(app.tray().shownMessages().size(), 2);
    }

    void answeringNoKeepsTheProgramAndTheRelayServesWhileAsked() {
        test::ConsoleFixture console(true);
        MyApp& app = console.app();
        QSignalSpy closed(&app.windowManager(), &WindowManager::closed);
        app.windowManager().show();
        LoopbackTerminal terminal(console.port());
        terminal.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-1"));
        QTRY_COMPARE(app.clients().size(), std::size_t{1});

        bool servedWhileOpen = false;
        ShownQuestion shown;
        // The callback runs while the question is open. It must be armed before app.close(), which
        // does not return until the question has been answered.
        answerNextQuestion(
            QMessageBox::No,
            [&] {
                terminal.send(R"({"cmd":"get_business_status","from_product_code":"order_pos",)"
                              R"("from_device_id":"POS-1"})");
                // Waits inside the open question, so the relay has to answer while the box is up.
                // A failure here leaves the lambda before the flag is set, and the check after
                // close() reports it.
                QTRY_COMPARE(terminal.framesWithCmd("ack_get_business_status").size(), 1);
                servedWhileOpen = true;
            },
            &shown);
        app.close();
        QVERIFY(servedWhileOpen);
        QCOMPARE(shown.text, QStringLiteral("프로그램을 종료하시겠습니까?"));
        QCOMPARE(shown.title, QStringLiteral("오르보 로컬 주문 서버"));
        // The native box belongs to the console's window, which cannot be used meanwhile.
        if (QGuiApplication::platformName() == QStringLiteral("windows"))
            QCOMPARE(shown.owner, static_cast<quintptr>(app.winId()));
        // After a No the closed signal must not have been sent, and the window, the client and the
        // relay all have to be as before.
        QCOMPARE(closed.count(), 0);
        QVERIFY(app.isVisible());
        QCOMPARE(app.clients().size(), std::size_t{1});
        QVERIFY(app.server().relay().serverStatus() == ServerStatus::on);
    }

    void answeringYesEndsTheProgram() {
        test::ConsoleFixture console(true);
        MyApp& app = console.app();
        QSignalSpy closed(&app.windowManager(), &WindowManager::closed);
        app.windowManager().show();
        answerNextQuestion(QMessageBox::Yes, {});
        app.close();
        // Can be compared at once, because the question is asked and answered within close().
        QCOMPARE(closed.count(), 1);
        QVERIFY(!app.isVisible());
    }

    void theExitEntryAsksTheSameQuestion() {
        test::ConsoleFixture console(true);
        MyApp& app = console.app();
        QSignalSpy closed(&app.windowManager(), &WindowManager::closed);
        ShownQuestion shown;
        answerNextQuestion(QMessageBox::Yes, {}, &shown);
        trayAction(app, QStringLiteral("종료"))->trigger();
        // Waits, unlike the test with close(), because it does not rely on the question being over
        // when trigger() returns.
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(shown.text, QStringLiteral("프로그램을 종료하시겠습니까?"));
    }

    void withoutATrayTheWindowStaysAndClosingStillAsks() {
        test::ConsoleFixture console(false);
        MyApp& app = console.app();
        QVERIFY(app.isVisible());
        QSignalSpy closed(&app.windowManager(), &WindowManager::closed);
        // An armed answer serves one question, so the second close() needs its own. The pair also
        // shows that a No leaves the window able to ask again.
        answerNextQuestion(QMessageBox::No, {});
        app.close();
        QVERIFY(app.isVisible());
        answerNextQuestion(QMessageBox::Yes, {});
        app.close();
        QCOMPARE(closed.count(), 1);
    }

    void everyWayOutAsksWhileTheRelayServesAfterASignOut_data() {
        QTest::addColumn<WayOut>("way");
        QTest::newRow("sign-in screen's exit button") << WayOut::exitButton;
        QTest::newRow("window's close control") << WayOut::windowClose;
        QTest::newRow("tray's exit entry") << WayOut::trayExit;
    }

    void everyWayOutAsksWhileTheRelayServesAfterASignOut() {
        QFETCH(WayOut, way);
        test::ConsoleFixture console(true);
        MyApp& app = console.app();
        LoopbackTerminal terminal(console.port());
        terminal.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-1"));
        QTRY_COMPARE(app.clients().size(), std::size_t{1});
        // The sign-out: the sign-in screen over a serving relay.
        console.navigator().replaceAllNamed(QStringLiteral("/login"));
        QVERIFY(console.top<LoginView>() != nullptr);
        // The fixture with a tray keeps the window hidden; it is shown here so that the visibility
        // check after the No means something.
        app.windowManager().show();
        QSignalSpy closed(&app.windowManager(), &WindowManager::closed);

        ShownQuestion shown;
        answerNextQuestion(QMessageBox::No, {}, &shown);
        leaveBy(app, way);
        // The question may appear after leaveBy() has returned, so its text is waited for. `shown`
        // is filled in when the question comes up.
        QTRY_COMPARE(shown.text, QStringLiteral("프로그램을 종료하시겠습니까?"));
        // Time for a close that ignored the No to take effect before the signal is counted.
        QTest::qWait(20);
        QCOMPARE(closed.count(), 0);
        QVERIFY(app.isVisible());
        // The relay has to go on serving after the refused exit, and on the connection that was
        // made before the sign-out.
        terminal.send(R"({"cmd":"get_business_status","from_product_code":"order_pos",)"
                      R"("from_device_id":"POS-1"})");
        QTRY_COMPARE(terminal.framesWithCmd("ack_get_business_status").size(), 1);

        answerNextQuestion(QMessageBox::Yes, {});
        // The same way is used again with a Yes, so each row shows both answers.
        leaveBy(app, way);
        QTRY_COMPARE(closed.count(), 1);
    }

    void theSignInScreenOverAStoppedRelayEndsWithoutAQuestion_data() {
        QTest::addColumn<WayOut>("way");
        QTest::newRow("sign-in screen's exit button") << WayOut::exitButton;
        QTest::newRow("window's close control") << WayOut::windowClose;
    }

    void theSignInScreenOverAStoppedRelayEndsWithoutAQuestion() {
        QFETCH(WayOut, way);
        QTemporaryDir files;
        // Built without the fixture, whose server is already running. Here nobody has signed in,
        // so the relay has not been started.
        MyApp app(test::isolatedOptions(files, stderr, false));
        app.show();
        app.open();
        // The precondition of this test: with no question due, both ways out must end the program
        // directly.
        QVERIFY(!app.programExit().questionDue());
        QSignalSpy closed(&app.windowManager(), &WindowManager::closed);
        bool asked = false;
        // No question is expected, so the answerer's timer would go on polling; the unique_ptr
        // ends it with the test, before it can answer a question of a later one. If a question did
        // come, the No would keep the window open and the check below would fail instead of
        // hanging.
        std::unique_ptr<QTimer> watch(answerNextQuestion(QMessageBox::No, [&] { asked = true; }));
        leaveBy(app, way);
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!asked);
    }

#ifndef _WIN32
    // Windows labels the native box's buttons itself, in the system's language.
    void theQuestionSpeaksKoreanAndKeepsItsCaption() {
        nameConsoleApplication();
        // No display name: the platform would append it to every caption.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QStringList labels;
        QString title;
        // askMessageBox() blocks until it is answered, so the box is read from a timer that runs
        // in the box's own event loop.
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box is not up yet, and the next tick looks again.
            if (box == nullptr) return;
            // Stopped before the click, so the box is handled once. The timer is deleted later
            // because this code runs inside its own signal.
            poll->deleteLater();
            poll->stop();
            title = box->windowTitle();
            // Read before the click below, which closes the box.
            labels << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        });
        poll->start();
        QCOMPARE(askMessageBox(QStringLiteral("질문"), QStringLiteral("오르보 로컬 주문 서버")),
                 kAnswerNo);
        QCOMPARE(labels, (QStringList{QStringLiteral("예"), QStringLiteral("아니요")}));
        QCOMPARE(title, QStringLiteral("오르보 로컬 주문 서버"));
    }
#endif

    void askMessageBoxShowsLineBreaksAndAnswersSixOrSeven() {
        ShownQuestion shown;
        answerNextQuestion(QMessageBox::Yes, {}, &shown);
        QCOMPARE(askMessageBox(QStringLiteral("첫 줄\r\n둘째 줄"), QStringLiteral("제목")),
                 kAnswerYes);
#ifdef _WIN32
        // The native box shows the text as given; "\r\n" is its line break.
        QCOMPARE(shown.text, QStringLiteral("첫 줄\r\n둘째 줄"));
#else
        // Here the pair "\r\n" is shown as a single "\n", so the nine characters passed in become
        // eight.
        QCOMPARE(shown.text, QStringLiteral("첫 줄\n둘째 줄"));
#endif
        answerNextQuestion(QMessageBox::No, {});
        QCOMPARE(askMessageBox(QStringLiteral("질문"), QStringLiteral("제목")), kAnswerNo);
    }
};

// Supplies main() with a QApplication, which the widgets, the tray and the message boxes need
// before the first test runs.
QTEST_MAIN(TestConsoleFrame)
#include "tst_console_frame.moc"
