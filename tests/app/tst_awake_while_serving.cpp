// The computer is kept awake exactly while the console's relay serves: taken at the start,
// released by a pause, taken again by run, released at the program's end; a start that cannot
// bind takes nothing.
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

#include "app/console_fixture.h"
#include "view/home/my_home_page.h"
#include "widget/ui_driver.h"

using namespace orvo;

namespace {

QToolButton* runPause(ScreenStack& navigator) {
    return navigator.top()->findChild<QToolButton*>(QStringLiteral("runPause"));
}

QString serverState(ScreenStack& navigator) {
    return navigator.top()->findChild<QLabel*>(QStringLiteral("serverState"))->text();
}

const QString running = QStringLiteral("서버 정상 실행");
const QString paused = QStringLiteral("서버 일시 정지");

}  // namespace

class AwakeWhileServingTest : public QObject {
    Q_OBJECT

  private slots:
    void heldFromTheStartThroughPauseAndRunToTheEnd() {
        test::ConsoleFixture console;
        const test::PowerRequestCounts& requests = console.powerRequests();
        QTRY_COMPARE(serverState(console.navigator()), running);
        QCOMPARE(requests.takes, 1);
        QCOMPARE(requests.releases, 0);

        test::click(runPause(console.navigator()));
        QTRY_COMPARE(serverState(console.navigator()), paused);
        QCOMPARE(requests.releases, 1);

        test::click(runPause(console.navigator()));
        QTRY_COMPARE(serverState(console.navigator()), running);
        QCOMPARE(requests.takes, 2);
        QCOMPARE(requests.releases, 1);

        // The program's end stops the relay before the frame goes, as the console's entry does.
        console.app().server().shutDown();
        QCOMPARE(requests.takes, 2);
        QCOMPARE(requests.releases, 2);
    }

    void aStartThatCannotBindTakesNothing() {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
        QTemporaryDir files;
        auto requests = std::make_shared<test::PowerRequestCounts>();
        MyAppOptions options = test::isolatedOptions(files, stderr, false, requests);
        options.port = holder.serverPort();
        auto app = std::make_unique<MyApp>(options);
        app->navigator().replaceAllNamed(QStringLiteral("/home"));
        QCOMPARE(serverState(app->navigator()), paused);
        test::click(runPause(app->navigator()));
        QCOMPARE(serverState(app->navigator()), paused);
        QCOMPARE(requests->takes, 0);

        holder.close();
        test::click(runPause(app->navigator()));
        QTRY_COMPARE(serverState(app->navigator()), running);
        QCOMPARE(requests->takes, 1);
        // A frame that goes while its relay still serves lets go too.
        app.reset();
        QCOMPARE(requests->releases, 1);
    }

    void aRefusalIsWrittenToTheLogAndTheRelayServesOn() {
        test::ConsoleFixture console;
        test::click(runPause(console.navigator()));
        QTRY_COMPARE(serverState(console.navigator()), paused);
        console.powerRequests().refusal = QStringLiteral("Access denied");
        test::click(runPause(console.navigator()));
        QTRY_COMPARE(serverState(console.navigator()), running);
        QVERIFY(console.logText().contains(QStringLiteral("절전 방지 요청 실패: Access denied")));
    }
};

QTEST_MAIN(AwakeWhileServingTest)
#include "tst_awake_while_serving.moc"
