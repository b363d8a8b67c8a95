// The home screen driven through its widgets, with real terminals on a loopback port.
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/console_fixture.h"
#include "server/product_codes.h"
#include "support/loopback_terminal.h"
#include "view/device/device_view.h"
#include "view/home/my_home_page.h"
#include "view/home/num_card.h"
#include "view/home/traffic_log_model.h"
#include "widget/popup.h"
#include "widget/ui_driver.h"

using namespace orvo;
using test::LoopbackTerminal;

namespace {

QString count(MyHomePage& home, const char* productCode) {
    return home.numCard(QString::fromLatin1(productCode))->countText();
}

QString cell(MyHomePage& home, int row, int column) {
    const TrafficLogModel& model = home.trafficLogModel();
    return model.data(model.index(row, column)).toString();
}

// Lets the queued redraw of the last relay event run.
void settle() {
    QTest::qWait(50);
}

}  // namespace

class TestMyHomePage : public QObject {
    Q_OBJECT

  private slots:
    void countersRiseOnRegistrationAndFallOnDisconnection() {
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        QVERIFY(home != nullptr);
        for (const std::string_view code : product::served)
            QCOMPARE(home->numCard(QString::fromLatin1(code.data(), code.size()))->countText(),
                     QStringLiteral("0"));

        LoopbackTerminal tabA(console.port()), tabB(console.port()), kiosk(console.port());
        tabA.registerAs(QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        tabB.registerAs(QStringLiteral("order_tab"), QStringLiteral("TAB-B"));
        kiosk.registerAs(QStringLiteral("order_kiosk"), QStringLiteral("KIOSK-1"));
        QTRY_COMPARE(count(*home, "order_tab"), QStringLiteral("2"));
        QTRY_COMPARE(count(*home, "order_kiosk"), QStringLiteral("1"));
        QCOMPARE(count(*home, "main_pos"), QStringLiteral("0"));

        tabA.disconnect();
        QTRY_COMPARE(count(*home, "order_tab"), QStringLiteral("1"));
        QCOMPARE(count(*home, "order_kiosk"), QStringLiteral("1"));
    }

    void abnormalShutdownRowsAppearAtTheTop() {
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        const TrafficLogModel& model = home->trafficLogModel();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("제품코드"));
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("날짜"));

        LoopbackTerminal first(console.port()), second(console.port());
        first.registerAs(QStringLiteral("order_tab"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"));
        second.registerAs(QStringLiteral("mini_pos"), QStringLiteral("MINI-0001"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{2});
        first.disconnect();
        QTRY_COMPARE(model.rowCount(), 1);
        second.disconnect();
        QTRY_COMPARE(model.rowCount(), 2);

        // Newest first.
        QCOMPARE(cell(*home, 0, TrafficLogModel::productCode), QStringLiteral("mini_pos"));
        QCOMPARE(cell(*home, 1, TrafficLogModel::productCode), QStringLiteral("order_tab"));
        QCOMPARE(cell(*home, 1, TrafficLogModel::deviceId), QStringLiteral("ABCDEFGHIJKLMNOP..."));
        QCOMPARE(cell(*home, 0, TrafficLogModel::deviceNo), QString());
        QCOMPARE(cell(*home, 0, TrafficLogModel::command), QStringLiteral("abnormal_shutdown"));
        QCOMPARE(cell(*home, 0, TrafficLogModel::receiver), QString());
        QCOMPARE(cell(*home, 0, TrafficLogModel::date).size(), 19);
        const QVariant red =
            model.data(model.index(0, TrafficLogModel::command), Qt::ForegroundRole);
        QVERIFY(red.isValid());
        QVERIFY(red.value<QBrush>().color().red() > 200);
        // The empty message id of these entries matches the initial selection.
        QVERIFY(model.isHighlighted(0));
        QVERIFY(model.isHighlighted(1));
    }

    void cellTexts_data() {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("shown");
        QTest::newRow("21 characters") << "W1234567890abcdefghij"
                                       << "W1234567890abcde...";
        QTest::newRow("exactly 16") << "0123456789abcdef"
                                    << "0123456789abcdef...";
        QTest::newRow("shorter is whole") << "SHORT"
                                          << "SHORT";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cellTexts() {
        QFETCH(QString, deviceId);
        QFETCH(QString, shown);
        QCOMPARE(TrafficLogModel::shortDeviceId(deviceId), shown);
    }

    void runPauseEmptiesTheLogZeroesTheCountersAndStartsAgain() {
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        auto* state = home->findChild<QLabel*>(QStringLiteral("serverState"));
        QTRY_COMPARE(state->text(), QStringLiteral("서버 정상 실행"));

        LoopbackTerminal gone(console.port()), staying(console.port());
        gone.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-GONE"));
        staying.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-STAY"));
        QTRY_COMPARE(count(*home, "order_pos"), QStringLiteral("2"));
        gone.disconnect();
        QTRY_COMPARE(home->trafficLogModel().rowCount(), 1);

        test::click(home->findChild<QToolButton*>(QStringLiteral("runPause")));
        QTRY_COMPARE(state->text(), QStringLiteral("서버 일시 정지"));
        QCOMPARE(home->trafficLogModel().rowCount(), 0);
        QCOMPARE(count(*home, "order_pos"), QStringLiteral("0"));
        // The closed connections add no rows: the registry was emptied first.
        settle();
        QCOMPARE(home->trafficLogModel().rowCount(), 0);

        test::click(home->findChild<QToolButton*>(QStringLiteral("runPause")));
        QTRY_COMPARE(state->text(), QStringLiteral("서버 정상 실행"));
        QCOMPARE(home->trafficLogModel().rowCount(), 0);
        LoopbackTerminal again(console.port());
        QVERIFY(again.connected());
        again.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-AGAIN"));
        QTRY_COMPARE(count(*home, "order_pos"), QStringLiteral("1"));
    }

    void aRowOpensTheDetailPopupAndItsBarrierClosesIt() {
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        LoopbackTerminal terminal(console.port());
        terminal.registerAs(QStringLiteral("order_tab"), QStringLiteral("TAB-1"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        terminal.disconnect();
        QTRY_COMPARE(home->trafficLogModel().rowCount(), 1);
        settle();

        auto* table = home->findChild<QTableView*>(QStringLiteral("trafficLog"));
        const QRect row = table->visualRect(table->model()->index(0, 0));
        test::click(table->viewport(), row.center());
        auto* popup = console.top<PopupLayout>();
        QVERIFY(popup != nullptr);
        QCOMPARE(home->selectedMessageId(), QString());
        auto* box = popup->findChild<QPlainTextEdit*>(QStringLiteral("messageText"));
        QVERIFY(box != nullptr);
        QCOMPARE(box->toPlainText(), QString());
        QTRY_COMPARE(popup->content()->geometry(), QRect(90, 160, 1100, 480));

        // A tap beside the panel closes it; the row stays highlighted.
        test::click(popup, QPoint(10, 700));
        QCOMPARE(console.top<MyHomePage>(), home);
        QVERIFY(home->trafficLogModel().isHighlighted(0));
    }

    void redrawsOncePerRelayEvent() {
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        settle();
        const int before = home->redrawCount();
        LoopbackTerminal terminal(console.port());
        terminal.registerAs(QStringLiteral("main_pos"), QStringLiteral("MAIN-1"));
        QTRY_COMPARE(count(*home, "main_pos"), QStringLiteral("1"));
        // Registration: a registry notice and a state change (business status) in one event.
        QTRY_COMPARE(home->redrawCount(), before + 1);
        settle();
        QCOMPARE(home->redrawCount(), before + 1);

        terminal.disconnect();
        QTRY_COMPARE(home->trafficLogModel().rowCount(), 1);
        // The end: log entry, registry removal and business status change in one event.
        QTRY_COMPARE(home->redrawCount(), before + 2);
        settle();
        QCOMPARE(home->redrawCount(), before + 2);
    }

    void businessStatusBadge() {
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        auto* badge = home->findChild<QLabel*>(QStringLiteral("businessStatus"));
        const QString error = colorScheme().error.name();
        const QString secondary = colorScheme().secondary.name();
        QCOMPARE(badge->text(), QStringLiteral("CLOSE"));
        QVERIFY(badge->styleSheet().contains(error));

        LoopbackTerminal mainPos(console.port());
        mainPos.registerAs(QStringLiteral("main_pos"), QStringLiteral("MAIN-1"));
        QTRY_COMPARE(badge->text(), QStringLiteral("OPEN"));
        QVERIFY(badge->styleSheet().contains(secondary));

        mainPos.send(R"({"cmd":"change_business_status","from_product_code":"main_pos",)"
                     R"("from_device_id":"MAIN-1","business_status":"opened"})");
        QTRY_COMPARE(badge->text(), QStringLiteral("OPENED"));
        QVERIFY(badge->styleSheet().contains(error));

        // Markup from a terminal is shown as written, not interpreted.
        mainPos.send(R"({"cmd":"change_business_status","from_product_code":"main_pos",)"
                     R"("from_device_id":"MAIN-1","business_status":"<i>1</i>"})");
        QTRY_COMPARE(badge->text(), QStringLiteral("<I>1</I>"));
        QCOMPARE(badge->textFormat(), Qt::PlainText);

        // A status wider than the badge keeps its start and ends in an ellipsis.
        mainPos.send(R"({"cmd":"change_business_status","from_product_code":"main_pos",)"
                     R"("from_device_id":"MAIN-1","business_status":"closing-for-inventory"})");
        QTRY_VERIFY(badge->text().startsWith(QStringLiteral("CLOS")));
        QVERIFY(badge->text().endsWith(QChar(0x2026)));
        QVERIFY(badge->fontMetrics().horizontalAdvance(badge->text()) <= badge->width());
    }

    void escapeClosesTheDetailPopup() {
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        LoopbackTerminal terminal(console.port());
        terminal.registerAs(QStringLiteral("order_tab"), QStringLiteral("TAB-1"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        terminal.disconnect();
        QTRY_COMPARE(home->trafficLogModel().rowCount(), 1);
        home->openRow(0);
        QVERIFY(console.top<PopupLayout>() != nullptr);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(console.top<MyHomePage>(), home);
    }

    void aThemeChangeRedrawsWithTheNewColours() {
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        auto* header =
            home->findChild<QTableView*>(QStringLiteral("trafficLog"))->horizontalHeader();
        auto* badge = home->findChild<QLabel*>(QStringLiteral("businessStatus"));
        NumCard* card = home->numCard(QStringLiteral("main_pos"));
        settle();
        const int before = home->redrawCount();

        applyTheme(*qApp, true);
        QTRY_VERIFY(home->redrawCount() > before);
        QVERIFY(header->styleSheet().contains(darkColorScheme().secondary.name()));
        QVERIFY(badge->styleSheet().contains(darkColorScheme().error.name()));
        QVERIFY(card->styleSheet().contains(darkColorScheme().surface.name()));

        applyTheme(*qApp, false);
        QTRY_VERIFY(header->styleSheet().contains(lightColorScheme().secondary.name()));
        QVERIFY(card->styleSheet().contains(lightColorScheme().surface.name()));
    }

    void counterCardsOpenTheDeviceScreen() {
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        // A card whose count is 0 opens the device screen too.
        test::click(home->numCard(QStringLiteral("order_number_tab")));
        auto* device = console.top<DeviceView>();
        QVERIFY(device != nullptr);
        QCOMPARE(device->productCode(), QStringLiteral("order_number_tab"));
        QVERIFY(test::findByText(home->window(), QStringLiteral("장치 리스트")) != nullptr);

        // Back shows the home screen as it was, its server still running.
        test::click(device->findChild<QToolButton*>(QStringLiteral("back")));
        QCOMPARE(console.top<MyHomePage>(), home);
        QVERIFY(home->isVisible());
        QVERIFY(console.app().server().relay().serverStatus() == ServerStatus::on);
    }

    void versionIsShownOnceKnown() {
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
        test::ConsoleFixture console;
        MyHomePage* home = console.top<MyHomePage>();
        auto* version = home->findChild<QLabel*>(QStringLiteral("version"));
        QCOMPARE(version->text(), QStringLiteral("Ver: Unknown"));
        QTRY_COMPARE(version->text(), QStringLiteral("Ver: 9.8.7"));
    }
};

QTEST_MAIN(TestMyHomePage)
#include "tst_my_home_page.moc"
