// The device screen with real terminals on a loopback port: tiles, the side panel and the
// remote restart.
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <vector>

#include "app/console_fixture.h"
#include "support/loopback_terminal.h"
#include "view/device/device_grid.h"
#include "view/device/device_panel.h"
#include "view/device/device_tile.h"
#include "view/device/device_view.h"
#include "view/home/my_home_page.h"
#include "view/home/num_card.h"
#include "widget/popup.h"
#include "widget/ui_driver.h"

using namespace orvo;
using test::LoopbackTerminal;

namespace {

std::unique_ptr<LoopbackTerminal> registered(test::ConsoleFixture& console, const QString& code,
                                             const QString& deviceId) {
    auto terminal = std::make_unique<LoopbackTerminal>(console.port());
    terminal->registerAs(code, deviceId);
    // Acknowledged before the next one registers, so that tiles come in this order.
    terminal->waitForFrames(1);
    return terminal;
}

DeviceView* openDeviceScreen(test::ConsoleFixture& console, const QString& productCode) {
    test::click(console.top<MyHomePage>()->numCard(productCode));
    return console.top<DeviceView>();
}

DeviceTile* tile(DeviceView& view, int index) {
    return qobject_cast<DeviceTile*>(view.grid().tiles().value(index));
}

// Opens the panel of a tile by tapping it and waits until it has slid in.
DevicePanel* openPanel(test::ConsoleFixture& console, DeviceView& view, int index) {
    test::click(tile(view, index));
    auto* popup = console.top<SlidePopup>();
    if (popup == nullptr) return nullptr;
    QTest::qWait(250);
    return view.panel();
}

int linesContaining(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
}

}  // namespace

class TestDeviceView : public QObject {
    Q_OBJECT

  private slots:
    void oneTilePerTerminalOfTheChosenTypeInRowsOfFive() {
        test::ConsoleFixture console;
        std::vector<std::unique_ptr<LoopbackTerminal>> terminals;
        for (int i = 1; i <= 6; ++i)
            terminals.push_back(
                registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-%1").arg(i)));
        terminals.push_back(registered(console, QStringLiteral("main_pos"), QStringLiteral("M")));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{7});

        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        QVERIFY(view != nullptr);
        QTRY_COMPARE(view->grid().tiles().size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(QString::fromStdString(tile(*view, i)->client().deviceId),
                     QStringLiteral("TAB-%1").arg(i + 1));
        // Square tiles, 20 apart; the sixth starts the second row.
        const QRect first = tile(*view, 0)->geometry();
        QCOMPARE(first.width(), first.height());
        QCOMPARE(tile(*view, 1)->x(), first.right() + 1 + DeviceGrid::kSpacing);
        QCOMPARE(tile(*view, 5)->x(), first.x());
        QCOMPARE(tile(*view, 5)->y(), first.bottom() + 1 + DeviceGrid::kSpacing);
        QVERIFY(test::findByText(tile(*view, 0), QStringLiteral("최근업데이트:")) != nullptr);
        QVERIFY(test::findByText(tile(*view, 0), QStringLiteral("오더탭")) != nullptr);

        // A third row no longer fits the 800-high window: the grid scrolls.
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("deviceScroll"));
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        for (int i = 7; i <= 11; ++i)
            terminals.push_back(
                registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-%1").arg(i)));
        QTRY_COMPARE(view->grid().tiles().size(), 11);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    void aTypeWithoutTerminalsShowsAnEmptyGrid() {
        test::ConsoleFixture console;
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_kiosk"));
        QVERIFY(view != nullptr);
        QCOMPARE(view->grid().tiles().size(), 0);
    }

    void restartGoesStraightToThatTerminalOnly() {
        test::ConsoleFixture console;
        auto tabA = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        auto tabB = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-B"));
        auto mainPos = registered(console, QStringLiteral("main_pos"), QStringLiteral("MAIN"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{3});
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        DevicePanel* panel = openPanel(console, *view, 1);
        QVERIFY(panel != nullptr);
        QVERIFY(view->panelOpen());
        // Once slid in, the panel takes the right 30 % of the window over its full height.
        QTRY_COMPARE(panel->geometry(), QRect(896, 0, 384, 800));

        QVERIFY(test::clickText(panel, QStringLiteral("재실행")));
        QVERIFY(test::clickText(panel, QStringLiteral("재실행")));
        QTRY_COMPARE(tabB->framesWithCmd(QStringLiteral("restart_app")).size(), 2);
        const QRegularExpression wire(
            QString::fromLatin1(R"x(^\{"cmd":"restart_app","message_id":"([A-Za-z0-9_-]{16})",)x"
                                R"x("from_product_code":"order_server",)x"
                                R"x("to_product_code":"order_tab","to_device_id":"TAB-B",)x"
                                R"x("status":100\}$)x"));
        QStringList ids;
        for (const QByteArray& frame : tabB->received().split('^')) {
            const QRegularExpressionMatch match = wire.match(QString::fromUtf8(frame));
            if (match.hasMatch()) ids << match.captured(1);
        }
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids[0] != ids[1]);

        QTest::qWait(50);
        QCOMPARE(tabA->framesWithCmd(QStringLiteral("restart_app")).size(), 0);
        QCOMPARE(mainPos->framesWithCmd(QStringLiteral("restart_app")).size(), 0);
        QCOMPARE(console.app().server().relay().trafficLog().size(), std::size_t{0});
        QCOMPARE(linesContaining(console.logText(), QStringLiteral("재시작 호출")), 2);
        // No confirmation, and the panel stays open.
        QVERIFY(view->panelOpen());
    }

    void theRestartSymbolSendsNothing() {
        test::ConsoleFixture console;
        auto tab = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        DevicePanel* panel = openPanel(console, *view, 0);
        QVERIFY(panel != nullptr);
        test::click(panel->restartSymbol());
        QTest::qWait(100);
        QCOMPARE(tab->framesWithCmd(QStringLiteral("restart_app")).size(), 0);
    }

    void theEmptyRestartAllControlDoesNothing() {
        test::ConsoleFixture console;
        auto tab = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        test::click(view->findChild<QToolButton*>(QStringLiteral("restartAll")));
        QTest::qWait(100);
        QCOMPARE(tab->framesWithCmd(QStringLiteral("restart_app")).size(), 0);
        QCOMPARE(console.top<DeviceView>(), view);
    }

    void aRegistryChangeClosesThePanelAndRedrawsTheGrid() {
        test::ConsoleFixture console;
        auto tab = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        const QString line = QStringLiteral("didChangeDependencies() 호출됨 ") + view->screenTag();
        QCOMPARE(linesContaining(console.logText(), line), 1);
        QVERIFY(openPanel(console, *view, 0) != nullptr);

        // Another type's terminal registering changes the registry too.
        auto kiosk = registered(console, QStringLiteral("order_kiosk"), QStringLiteral("K-1"));
        QTRY_VERIFY(!view->panelOpen());
        QCOMPARE(console.top<DeviceView>(), view);
        QCOMPARE(linesContaining(console.logText(), line), 2);

        auto tab2 = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-B"));
        QTRY_COMPARE(view->grid().tiles().size(), 2);
        tab->disconnect();
        QTRY_COMPARE(view->grid().tiles().size(), 1);
        QCOMPARE(QString::fromStdString(tile(*view, 0)->client().deviceId),
                 QStringLiteral("TAB-B"));
    }

    void aThemeSwitchClosesThePanelLikeARegistryChange() {
        test::ConsoleFixture console;
        auto tab = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        const QString line = QStringLiteral("didChangeDependencies() 호출됨 ") + view->screenTag();
        QVERIFY(openPanel(console, *view, 0) != nullptr);

        applyTheme(*qApp, true);
        QTRY_VERIFY(!view->panelOpen());
        QCOMPARE(console.top<DeviceView>(), view);
        QCOMPARE(linesContaining(console.logText(), line), 2);
        QCOMPARE(view->grid().tiles().size(), 1);
        applyTheme(*qApp, false);
        QTRY_COMPARE(linesContaining(console.logText(), line), 3);
    }

    void closeButtonAndBarrierCloseThePanel() {
        test::ConsoleFixture console;
        auto tab = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));

        DevicePanel* panel = openPanel(console, *view, 0);
        test::click(panel->findChild<QToolButton*>(QStringLiteral("closePanel")));
        QVERIFY(!view->panelOpen());
        QCOMPARE(console.top<DeviceView>(), view);

        QVERIFY(openPanel(console, *view, 0) != nullptr);
        test::click(console.top<SlidePopup>(), QPoint(100, 400));
        QVERIFY(!view->panelOpen());
        QCOMPARE(console.top<DeviceView>(), view);
    }
};

QTEST_MAIN(TestDeviceView)
#include "tst_device_view.moc"
