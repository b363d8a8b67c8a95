/*
 * Tests the settings screen and the address helpers behind it, from pure functions up to a running
 * console. Table-driven cases feed address lists straight to the helpers. The widget tests build a
 * Screen, a bundle of real preferences, log and relay control in a temporary folder, whose
 * callbacks count calls and answer questions without a dialog. Data flows from those objects into
 * tiles and a switch, and clicks flow back into the preferences and the relay. One last test
 * drives the full console with loopback terminals, a real question box and the saved device list.
 */
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/console_fixture.h"
#include "app/known_devices_file.h"
#include "app/tcp_relay_control.h"
#include "net/tcp_server.h"
#include "platform/message_box.h"
#include "support/captured_log.h"
#include "support/loopback_terminal.h"
#include "support/question_answerer.h"
#include "view/home/my_home_page.h"
#include "view/setting/setting_tile.h"
#include "view/setting/setting_view.h"
#include "widget/message_alert.h"
#include "widget/toggle_switch.h"
#include "widget/ui_driver.h"

namespace {

// Where the store's list is to be saved: a file that can be written, or a folder in its way.
enum class ListFile { writable, blockedByAFolder };

}  // namespace

// The macro has to stand at global scope, which is why the unnamed namespace is closed and
// reopened around it. It lets ListFile travel through a data table column and QFETCH.
Q_DECLARE_METATYPE(ListFile)

namespace {

namespace test = orvo::test;
using orvo::InterfaceAddresses;

QHostAddress address(const char* text) {
    return QHostAddress(QString::fromLatin1(text));
}

// Qt Test finds the private slots through the meta-object and runs a slot once per row of the slot
// with the same name plus _data.
class SettingViewTest : public QObject {
    Q_OBJECT

  private slots:
    // Each inner brace is one interface, and both the interfaces and the addresses within them are
    // in order. The rows pin that order as well as what gets skipped.
    void addressIsTheFirstUsableOne_data() {
        QTest::addColumn<InterfaceAddresses>("interfaces");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loopback interface skipped")
            << InterfaceAddresses{{address("127.0.0.1"), address("::1")},
                                  {address("192.168.0.5"), address("10.0.0.1")}}
            << "192.168.0.5";
        QTest::newRow("link-local skipped within the interface")
            << InterfaceAddresses{{address("fe80::1"), address("169.254.3.4"),
                                   address("192.168.0.9")}}
            << "192.168.0.9";
        QTest::newRow("IPv4 of a later interface before IPv6 of the first")
            << InterfaceAddresses{{address("fd00::2")}, {address("192.168.0.5")}} << "192.168.0.5";
        QTest::newRow("IPv4 after IPv6 within the interface")
            << InterfaceAddresses{{address("fd00::2"), address("10.0.0.7")}} << "10.0.0.7";
        // With no usable IPv4 left, list order decides among the IPv6 addresses: fe80::1 is
        // link-local, so fd00::2 is picked ahead of 2001:db8::5 on the later interface.
        QTest::newRow("only loopback and link-local IPv4: first usable IPv6")
            << InterfaceAddresses{{address("127.0.0.1"), address("169.254.1.1")},
                                  {address("fe80::1"), address("fd00::2")},
                                  {address("2001:db8::5")}}
            << "fd00::2";
        QTest::newRow("interface without addresses skipped")
            << InterfaceAddresses{{}, {address("10.1.2.3")}} << "10.1.2.3";
        QTest::newRow("nothing usable")
            << InterfaceAddresses{{address("127.0.0.1")}, {address("fe80::1")}} << "";
    }

    void addressIsTheFirstUsableOne() {
        QFETCH(InterfaceAddresses, interfaces);
        const std::optional<QHostAddress> picked = orvo::firstUsableAddress(interfaces);
        // An empty optional is turned into an empty string, so the "nothing usable" row can expect
        // "" in the same column as the real addresses.
        QTEST(picked ? picked->toString() : QString(), "expected");
    }

    void addressDescriptionLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("IPv4") << "192.0.2.2"
                              << "192.0.2.2 192.0.2.2 false [192, 0, 2, 2] IPv4";
        // The bracketed list holds the raw bytes in decimal: fd is 253, and the :: expands to
        // zeros until the sixteen bytes are full, ending in 2.
        QTest::newRow("IPv6") << "fd00::2"
                              << "fd00::2 fd00::2 false "
                                 "[253, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2] IPv6";
    }

    void addressDescriptionLine() {
        QFETCH(QString, text);
        QTEST(orvo::describeAddress(QHostAddress(text)), "line");
    }

    void screenShowsAccountAddressAndVersionOnceLoaded() {
        Screen screen({{address("127.0.0.1")}, {address("192.0.2.7")}});
        screen.preferences.setUserId(QStringLiteral("매장01"));
        // Nothing between show() and the first wait runs the event loop, so the next four checks
        // see the screen before loading. A wait added among them would break them. The user ID is
        // already stored, yet the account tile starts with only the separating space and the
        // label.
        screen.show();
        // The first drawing comes before the loading.
        QCOMPARE(screen.value("accountTile"), QStringLiteral(" 로그아웃"));
        QCOMPARE(screen.value("addressTile"), QString());
        QCOMPARE(screen.value("versionTile"), QStringLiteral("Unknown.Unknown"));
        QCOMPARE(screen.value("heartbeatTile"), QStringLiteral("On"));

        // This wait lets the loading run. The checks after it do not wait, so the address and
        // version must be in place by the time the user ID appears.
        QTRY_COMPARE(screen.value("accountTile"), QStringLiteral("매장01 로그아웃"));
        QCOMPARE(screen.value("addressTile"), QStringLiteral("192.0.2.7"));
        QCOMPARE(screen.value("versionTile"),
                 QStringLiteral(ORVO_EXPECTED_VERSION "." ORVO_EXPECTED_BUILD_NUMBER));
        QVERIFY(screen.logText().contains(QStringLiteral("192.0.2.7 192.0.2.7 false")));
    }

    void withoutAnAddressTheTileStaysEmpty() {
        Screen screen({{address("127.0.0.1")}});
        screen.preferences.setUserId(QStringLiteral("store"));
        screen.show();
        // The address tile is empty before loading too, so the account text serves as the sign
        // that loading is over; without this wait the next check would prove nothing.
        QTRY_COMPARE(screen.value("accountTile"), QStringLiteral("store 로그아웃"));
        QCOMPARE(screen.value("addressTile"), QString());
        QVERIFY(screen.value("versionTile") != QStringLiteral("Unknown.Unknown"));
    }

    void tappingTheHeartbeatChangesNothing() {
        Screen screen({});
        // Set beforehand so that a tap wrongly handled as a sign-out would show up as a changed
        // preference.
        screen.preferences.setAutoLogin(true);
        screen.show();
        QTest::mouseClick(screen.tile("heartbeatTile"), Qt::LeftButton);
        QCOMPARE(screen.value("heartbeatTile"), QStringLiteral("On"));
        QCOMPARE(screen.loginOpened, 0);
        QCOMPARE(screen.preferences.autoLogin(), true);
    }

    void signOutTurnsAutomaticSignInOffAndOpensTheSignIn() {
        Screen screen({});
        screen.preferences.setUserId(QStringLiteral("store"));
        screen.preferences.setAutoLogin(true);
        screen.show();
        QTest::mouseClick(screen.tile("accountTile"), Qt::LeftButton);
        QCOMPARE(screen.loginOpened, 1);
        QCOMPARE(screen.preferences.autoLogin(), false);
        // Signing out clears only the automatic sign-in; the user ID stays stored.
        QCOMPARE(screen.preferences.userId(), QStringLiteral("store"));
    }

    void backButtonClosesTheScreen() {
        Screen screen({});
        screen.show();
        QTest::mouseClick(screen.view.findChild<QWidget*>(QStringLiteral("back")), Qt::LeftButton);
        QCOMPARE(screen.backPressed, 1);
        QCOMPARE(screen.loginOpened, 0);
    }

    void turningTheStoreListOnAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<ListFile>("listFile");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("alert");
        QTest::newRow("no keeps it off") << orvo::kAnswerNo << ListFile::writable << false << "";
        QTest::newRow("a failed box keeps it off")
            << orvo::kAnswerFailed << ListFile::writable << false << "";
        QTest::newRow("yes turns it on") << orvo::kAnswerYes << ListFile::writable << true << "";
        // Answering yes is not enough: when the list cannot be saved, the mode must stay off in
        // the relay, the preferences and the switch alike, and an alert with this title appears.
        QTest::newRow("yes with a list that cannot be saved")
            << orvo::kAnswerYes << ListFile::blockedByAFolder << false
            << "등록된 장치만 허용을 켜지 못했습니다";
    }

    void turningTheStoreListOnAsksFirst() {
        QFETCH(int, answer);
        QFETCH(ListFile, listFile);
        Screen screen({});
        // Creates a directory at the very path where the list file belongs, so writing the file
        // fails. It has to exist before the switch is clicked.
        if (listFile == ListFile::blockedByAFolder) QVERIFY(QDir().mkpath(screen.knownDevicesPath));
        screen.answer = answer;
        screen.show();
        test::click(screen.knownDevicesOnlySwitch());
        // Asked once the press has returned, with the switch still showing the mode in force.
        QVERIFY(screen.questions.isEmpty());
        QVERIFY(!screen.knownDevicesOnlySwitch()->isChecked());
        // The count is 0 because this Screen has no registered terminals. The outcome checks below
        // do not wait, so the answer must have taken full effect once the question is seen.
        QTRY_COMPARE(screen.questions,
                     QStringList{QStringLiteral(
                         "지금 연결된 단말 0대를 승인된 장치로 등록하고, 목록에 없는 장치의 "
                         "연결을 거부합니다. 켜시겠습니까?")});

        QFETCH(bool, on);
        QCOMPARE(screen.relay.knownDevicesOnly(), on);
        QCOMPARE(screen.preferences.knownDevicesOnly(), on);
        QCOMPARE(screen.knownDevicesOnlySwitch()->isChecked(), on);
        QFETCH(QString, alert);
        // No dialog yields an empty title, which matches the rows that expect no alert, so an
        // unexpected alert fails those rows.
        auto* shown = screen.view.findChild<QDialog*>();
        QCOMPARE(shown ? shown->windowTitle() : QString(), alert);
        // Why: the alert names the list that could not be read or written.
        if (shown != nullptr) QVERIFY(alertText(*shown).contains(screen.knownDevicesPath));
    }

    void turningItOffAsksNothingAndTheSwitchFollowsTheRelay() {
        Screen screen({});
        screen.show();
        // Changes the mode directly at the relay rather than by a click, so the switch can only
        // follow by being told. The returned text is an error message, empty on success.
        QCOMPARE(screen.relay.setKnownDevicesOnly(true), QString());
        QTRY_VERIFY(screen.knownDevicesOnlySwitch()->isChecked());

        test::click(screen.knownDevicesOnlySwitch());
        QVERIFY(!screen.relay.knownDevicesOnly());
        QVERIFY(!screen.preferences.knownDevicesOnly());
        QVERIFY(!screen.knownDevicesOnlySwitch()->isChecked());
        // Turning the mode on asks only after the press has returned, so a wrongly asked question
        // could also come late. The pause gives it time to appear before the check.
        QTest::qWait(20);
        QVERIFY(screen.questions.isEmpty());
    }

    // The whole console: the terminals registered at that moment become the store's list and
    // go on relaying; a stranger is refused from then on.
    void turningItOnApprovesTheRegisteredTerminals() {
        test::ConsoleFixture console;
        auto pos = registered(console, QStringLiteral("order_pos"), QStringLiteral("POS-1"));
        auto tab = registered(console, QStringLiteral("order_tab"), QStringLiteral("TAB-1"));
        test::click(
            console.top<orvo::MyHomePage>()->findChild<QWidget*>(QStringLiteral("settings")));
        auto* settings = console.top<orvo::SettingView>();
        QVERIFY(settings != nullptr);

        test::ShownQuestion shown;
        // Armed before the click, since the box would otherwise open with nobody to answer it.
        // What it displayed is copied into shown for the checks below.
        test::answerNextQuestion(QMessageBox::Yes, {}, &shown);
        test::click(
            settings->findChild<orvo::ToggleSwitch*>(QStringLiteral("knownDevicesOnlySwitch")));
        QTRY_VERIFY(console.app().services().relay.knownDevicesOnly());
        QVERIFY(shown.text.startsWith(QStringLiteral("지금 연결된 단말 2대를")));
        QCOMPARE(shown.title, QStringLiteral("오르보 로컬 주문 서버"));
        QVERIFY(settings->findChild<orvo::ToggleSwitch*>(QStringLiteral("knownDevicesOnlySwitch"))
                    ->isChecked());

        // Reads the list back from disk, with a missing file counted as an error, so the test
        // proves that it was saved and not merely held in memory.
        const orvo::KnownDevicesLoad list =
            orvo::loadKnownDevicesFile(console.knownDevicesPath(), orvo::MissingList::isError);
        QVERIFY2(list.ok(), qPrintable(list.error));
        QCOMPARE(list.devices.size(), std::size_t{2});
        QVERIFY(list.devices.contains("order_pos", "POS-1"));
        QVERIFY(list.devices.contains("order_tab", "TAB-1"));
        QCOMPARE(console.app().clients().size(), std::size_t{2});
        // An acknowledgement arriving at the tab shows that its existing connection still works
        // after the mode was turned on.
        tab->send(R"({"cmd":"get_business_status","from_product_code":"order_tab",)"
                  R"("from_device_id":"TAB-1"})");
        QTRY_COMPARE(tab->framesWithCmd(QStringLiteral("ack_get_business_status")).size(), 1);

        // Uses the approved product code order_tab with an unlisted device ID, so a match on the
        // code alone would let it in. It must be disconnected without receiving a single frame.
        test::LoopbackTerminal stranger(console.port());
        stranger.registerAs(QStringLiteral("order_tab"), QStringLiteral("TAB-9"));
        QVERIFY(stranger.waitForDisconnect());
        QVERIFY(stranger.rawFrames().isEmpty());
    }

  private:
    // Joins the text of all labels, so a check does not depend on which label carries the path.
    static QString alertText(QDialog& alert) {
        QStringList texts;
        for (const QLabel* label : alert.findChildren<QLabel*>()) texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }

    // Waits for the terminal's first incoming frame so that callers do not run ahead of the
    // registration. The caller owns the terminal and must keep it for as long as the connection is
    // needed.
    static std::unique_ptr<test::LoopbackTerminal> registered(test::ConsoleFixture& console,
                                                              const QString& code,
                                                              const QString& deviceId) {
        auto terminal = std::make_unique<test::LoopbackTerminal>(console.port());
        terminal->registerAs(code, deviceId);
        terminal->waitForFrames(1);
        return terminal;
    }

    // Members are built in declaration order, whatever the initialiser list says, and destroyed in
    // reverse. The view comes last because its context points at the members above it; the folder
    // comes first so it outlasts the objects using its files. The callbacks capture this, so a
    // Screen must stay where it was built.
    struct Screen {
        explicit Screen(InterfaceAddresses interfaces)
            : preferences(dir.filePath(QStringLiteral("preferences.ini"))),
              log(logLines.file()),
              knownDevicesPath(dir.filePath(QStringLiteral("known_devices.txt"))),
              relay(server, preferences, log, knownDevicesPath),
              view(context(std::move(interfaces))) {
            view.resize(1280, 800);
        }

        orvo::SettingContext context(InterfaceAddresses interfaces) {
            orvo::SettingContext settingContext;
            settingContext.preferences = &preferences;
            settingContext.log = &log;
            settingContext.openLogin = [this] { ++loginOpened; };
            settingContext.back = [this] { ++backPressed; };
            settingContext.interfaceAddresses = [interfaces] { return interfaces; };
            settingContext.relay = &relay;
            settingContext.clients = &clients;
            // Records the question and returns at once instead of opening a box. The answer is
            // read at the time of asking, so a test can set it after construction.
            settingContext.ask = [this](const QString& question) {
                questions << question;
                return answer;
            };
            return settingContext;
        }

        void show() { view.show(); }
        orvo::SettingTile* tile(const char* name) {
            return view.findChild<orvo::SettingTile*>(QString::fromLatin1(name));
        }
        // The name must belong to an existing tile: tile() returns null for an unknown one, and
        // the result is used unchecked.
        QString value(const char* name) { return tile(name)->value()->text(); }
        orvo::ToggleSwitch* knownDevicesOnlySwitch() {
            return view.findChild<orvo::ToggleSwitch*>(QStringLiteral("knownDevicesOnlySwitch"));
        }
        QString logText() {
            // Pushes out what the log still holds, so that the captured lines are complete when
            // read.
            log.flush();
            return logLines.text();
        }

        QTemporaryDir dir;
        orvo::Preferences preferences;
        // Before the log, which writes what it holds as it ends.
        orvo::test::CapturedLines logLines;
        orvo::DiagnosticLog log;
        // The relay itself, never started: no terminal registers.
        orvo::PClient clients;
        orvo::TcpServer server{log, clients, 0};
        QString knownDevicesPath;
        orvo::TcpRelayControl relay;
        QStringList questions;
        int answer = orvo::kAnswerNo;
        int loginOpened = 0;
        int backPressed = 0;
        orvo::SettingView view;
    };
};

}  // namespace

// Supplies main() with an application object, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingViewTest)
#include "tst_setting_view.moc"
