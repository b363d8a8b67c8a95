// The device screen with real terminals on a loopback port: tiles, the side panel and the
// remote restart.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/console_fixture.h"
#include "app/known_devices_file.h"
#include "support/loopback_terminal.h"
#include "support/question_answerer.h"
#include "view/device/device_grid.h"
#include "view/device/device_panel.h"
#include "view/device/device_tile.h"
#include "view/device/device_view.h"
#include "view/device/waiting_entry.h"
#include "view/home/my_home_page.h"
#include "view/home/num_card.h"
#include "widget/popup.h"
#include "widget/relay_control.h"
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

// Turns "등록된 장치만 허용" on: the terminals registered now are the store's list.
void admitOnlyTheStoresDevices(test::ConsoleFixture& console) {
    QCOMPARE(console.app().services().relay.setKnownDevicesOnly(true), QString());
}

// A terminal not on the list tries to register: closed without a reply, it waits for approval.
void refused(test::ConsoleFixture& console, const QString& code, const QString& deviceId) {
    LoopbackTerminal stranger(console.port());
    stranger.registerAs(code, deviceId);
    QVERIFY(stranger.waitForDisconnect());
    QVERIFY(stranger.rawFrames().isEmpty());
}

bool listed(test::ConsoleFixture& console, const char* code, const char* deviceId) {
    return loadKnownDevicesFile(console.knownDevicesPath(), MissingList::isError)
        .devices.contains(code, deviceId);
}

// Whether the screen shows `count` waiting entries, within a few seconds.
bool showsWaiting(DeviceView& view, qsizetype count) {
    return QTest::qWaitFor([&] {
        const QList<WaitingEntry*> entries = view.waitingEntries();
        return entries.size() == count &&
               std::all_of(entries.begin(), entries.end(),
                           [](const WaitingEntry* entry) { return entry->isVisible(); });
    });
}

// The in-app alert open over the console, or nullptr.
QDialog* openAlert(test::ConsoleFixture& console) {
    return console.app().findChild<QDialog*>();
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

    void aRefusedDeviceWaitsOnItsScreenAndRegistersOnceApproved() {
        test::ConsoleFixture console;
        auto tab = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        admitOnlyTheStoresDevices(console);
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        const QRect tileBefore = tile(*view, 0)->geometry();

        refused(console, QStringLiteral("order_tab"), QStringLiteral("TAB-X"));
        // Another type's device waits on its own screen.
        refused(console, QStringLiteral("order_kiosk"), QStringLiteral("K-9"));
        QVERIFY(showsWaiting(*view, 1));
        WaitingEntry* entry = view->waitingEntries().first();
        QCOMPARE(QString::fromStdString(entry->device().deviceId), QStringLiteral("TAB-X"));
        for (const QString& text :
             {QStringLiteral("승인 대기"), QStringLiteral("오더탭"), QStringLiteral("TAB-X"),
              QString::fromStdString(entry->device().lastRefusedAt),
              QString::fromStdString(entry->device().peer)})
            QVERIFY2(test::findByText(entry, text) != nullptr, qPrintable(text));
        QVERIFY(entry->device().peer.starts_with("127.0.0.1:"));
        // The registered terminal's tile stays where it was; the entry comes below the grid.
        QCOMPARE(tile(*view, 0)->geometry(), tileBefore);
        QVERIFY(entry->mapTo(view, QPoint()).y() >
                tile(*view, 0)->mapTo(view, QPoint()).y() + tileBefore.height());

        QVERIFY(test::clickText(entry, QStringLiteral("승인")));
        QVERIFY(listed(console, "order_tab", "TAB-X"));
        QVERIFY(showsWaiting(*view, 0));
        QVERIFY(openAlert(console) == nullptr);
        auto approved = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-X"));
        QCOMPARE(approved->framesWithCmd(QStringLiteral("ack_register_client")).size(), 1);
        QTRY_COMPARE(view->grid().tiles().size(), 2);
    }

    void anApprovalThatCannotBeSavedIsShownAndTheDeviceKeepsWaiting() {
        test::ConsoleFixture console;
        admitOnlyTheStoresDevices(console);
        refused(console, QStringLiteral("order_tab"), QStringLiteral("TAB-X"));
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        QVERIFY(showsWaiting(*view, 1));
        QVERIFY(QFile::remove(console.knownDevicesPath()));
        QVERIFY(QDir().mkpath(console.knownDevicesPath()));

        QVERIFY(test::clickText(view->waitingEntries().first(), QStringLiteral("승인")));
        QDialog* alert = openAlert(console);
        QVERIFY(alert != nullptr);
        QCOMPARE(alert->windowTitle(), QStringLiteral("장치를 승인하지 못했습니다"));
        QTest::qWait(50);
        QCOMPARE(view->waitingEntries().size(), 1);
    }

    void aRejectedDeviceLeavesTheScreenAndIsNotOfferedAgain() {
        test::ConsoleFixture console;
        admitOnlyTheStoresDevices(console);
        refused(console, QStringLiteral("order_tab"), QStringLiteral("TAB-X"));
        refused(console, QStringLiteral("order_tab"), QStringLiteral("TAB-Y"));
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        QVERIFY(showsWaiting(*view, 2));

        QVERIFY(test::clickText(view->waitingEntries().first(), QStringLiteral("거부")));
        QVERIFY(showsWaiting(*view, 1));
        QCOMPARE(QString::fromStdString(view->waitingEntries().first()->device().deviceId),
                 QStringLiteral("TAB-Y"));
        refused(console, QStringLiteral("order_tab"), QStringLiteral("TAB-X"));
        QTest::qWait(50);
        QCOMPARE(view->waitingEntries().size(), 1);
        QVERIFY(!listed(console, "order_tab", "TAB-X"));
    }

    void turningTheListOffTakesTheEntriesAndTheRemovalAway() {
        test::ConsoleFixture console;
        auto tab = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        DevicePanel* panel = openPanel(console, *view, 0);
        QVERIFY(test::findByText(panel, QStringLiteral("목록에서 삭제")) == nullptr);

        admitOnlyTheStoresDevices(console);
        QTRY_VERIFY(test::findByText(panel, QStringLiteral("목록에서 삭제")) != nullptr);
        refused(console, QStringLiteral("order_tab"), QStringLiteral("TAB-X"));
        QVERIFY(showsWaiting(*view, 1));
        QVERIFY(view->panelOpen());

        QCOMPARE(console.app().services().relay.setKnownDevicesOnly(false), QString());
        QVERIFY(showsWaiting(*view, 0));
        QTRY_VERIFY(test::findByText(panel, QStringLiteral("목록에서 삭제")) == nullptr);
    }

    void removingAnApprovedDeviceAsksFirstThenClosesItsConnection() {
        test::ConsoleFixture console;
        auto tabA = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        auto tabB = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-B"));
        QTRY_COMPARE(console.app().clients().size(), std::size_t{2});
        admitOnlyTheStoresDevices(console);
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        DevicePanel* panel = openPanel(console, *view, 0);
        QVERIFY(panel != nullptr);

        test::ShownQuestion shown;
        test::answerNextQuestion(QMessageBox::No, {}, &shown);
        QVERIFY(test::clickText(panel, QStringLiteral("목록에서 삭제")));
        QTRY_VERIFY(!shown.text.isEmpty());
        // Its first line names the device (the Windows box breaks lines at "\r\n").
        QCOMPARE(shown.text.split(QRegularExpression(QStringLiteral("\r?\n"))).first(),
                 QStringLiteral("오더탭 TAB-A"));
        QCOMPARE(shown.title, QStringLiteral("오르보 로컬 주문 서버"));
        QTest::qWait(50);
        QVERIFY(listed(console, "order_tab", "TAB-A"));
        QVERIFY(view->panelOpen());

        test::answerNextQuestion(QMessageBox::Yes, {});
        QVERIFY(test::clickText(panel, QStringLiteral("목록에서 삭제")));
        QVERIFY(tabA->waitForDisconnect());
        QVERIFY(!listed(console, "order_tab", "TAB-A"));
        QVERIFY(listed(console, "order_tab", "TAB-B"));
        QTRY_VERIFY(!view->panelOpen());
        QTRY_COMPARE(view->grid().tiles().size(), 1);
        // Off the list, it is refused from now on and waits for approval again.
        refused(console, QStringLiteral("order_tab"), QStringLiteral("TAB-A"));
        QVERIFY(showsWaiting(*view, 1));
    }

    void aDeviceIdIsShownEscapedOnTilesEntriesAndTheRemovalQuestion() {
        // A right-to-left override and a C1 line break, as a terminal may send them.
        const QString sent = QStringLiteral("TAB") + QChar(0x202E) + QStringLiteral("01") +
                             QChar(0x0085) + QStringLiteral("X");
        const QString shown = QStringLiteral("TAB\\u202e01\\u0085X");
        test::ConsoleFixture console;
        auto tab = registered(console, QStringLiteral("order_tab"), sent);
        QTRY_COMPARE(console.app().clients().size(), std::size_t{1});
        admitOnlyTheStoresDevices(console);
        DeviceView* view = openDeviceScreen(console, QStringLiteral("order_tab"));
        QVERIFY(test::findByText(tile(*view, 0), shown) != nullptr);
        QCOMPARE(tile(*view, 0)->accessibleName(), QStringLiteral("오더탭 ") + shown);

        refused(console, QStringLiteral("order_tab"), sent + QStringLiteral("-2"));
        QVERIFY(showsWaiting(*view, 1));
        WaitingEntry* entry = view->waitingEntries().first();
        QVERIFY(test::findByText(entry, shown + QStringLiteral("-2")) != nullptr);
        QCOMPARE(entry->accessibleName(),
                 QStringLiteral("승인 대기 오더탭 ") + shown + QStringLiteral("-2"));

        DevicePanel* panel = openPanel(console, *view, 0);
        QVERIFY(panel != nullptr);
        test::ShownQuestion question;
        test::answerNextQuestion(QMessageBox::No, {}, &question);
        QVERIFY(test::clickText(panel, QStringLiteral("목록에서 삭제")));
        QTRY_VERIFY(!question.text.isEmpty());
        QCOMPARE(question.text.split(QRegularExpression(QStringLiteral("\r?\n"))).first(),
                 QStringLiteral("오더탭 ") + shown);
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
