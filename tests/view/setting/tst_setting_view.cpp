#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "view/setting/setting_tile.h"
#include "view/setting/setting_view.h"

namespace {

using orvo::InterfaceAddresses;

QHostAddress address(const char* text) {
    return QHostAddress(QString::fromLatin1(text));
}

class SettingViewTest : public QObject {
    Q_OBJECT

  private slots:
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
        QTEST(picked ? picked->toString() : QString(), "expected");
    }

    void addressDescriptionLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("IPv4") << "192.0.2.2"
                              << "192.0.2.2 192.0.2.2 false [192, 0, 2, 2] IPv4";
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
        screen.show();
        // The first drawing comes before the loading.
        QCOMPARE(screen.value("accountTile"), QStringLiteral(" 로그아웃"));
        QCOMPARE(screen.value("addressTile"), QString());
        QCOMPARE(screen.value("versionTile"), QStringLiteral("Unknown.Unknown"));
        QCOMPARE(screen.value("heartbeatTile"), QStringLiteral("On"));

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
        QTRY_COMPARE(screen.value("accountTile"), QStringLiteral("store 로그아웃"));
        QCOMPARE(screen.value("addressTile"), QString());
        QVERIFY(screen.value("versionTile") != QStringLiteral("Unknown.Unknown"));
    }

    void tappingTheHeartbeatChangesNothing() {
        Screen screen({});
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
        QCOMPARE(screen.preferences.userId(), QStringLiteral("store"));
    }

    void backButtonClosesTheScreen() {
        Screen screen({});
        screen.show();
        QTest::mouseClick(screen.view.findChild<QWidget*>(QStringLiteral("back")), Qt::LeftButton);
        QCOMPARE(screen.backPressed, 1);
        QCOMPARE(screen.loginOpened, 0);
    }

  private:
    struct Screen {
        explicit Screen(InterfaceAddresses interfaces)
            : preferences(dir.filePath(QStringLiteral("preferences.ini"))),
              log(logFile),
              view(context(std::move(interfaces))) {
            view.resize(1280, 800);
        }
        ~Screen() { std::fclose(logFile); }

        orvo::SettingContext context(InterfaceAddresses interfaces) {
            orvo::SettingContext settingContext;
            settingContext.preferences = &preferences;
            settingContext.log = &log;
            settingContext.openLogin = [this] { ++loginOpened; };
            settingContext.back = [this] { ++backPressed; };
            settingContext.interfaceAddresses = [interfaces] { return interfaces; };
            return settingContext;
        }

        void show() { view.show(); }
        orvo::SettingTile* tile(const char* name) {
            return view.findChild<orvo::SettingTile*>(QString::fromLatin1(name));
        }
        QString value(const char* name) { return tile(name)->value()->text(); }
        QString logText() {
            log.flush();
            std::rewind(logFile);
            char text[4096] = {};
            std::fread(text, 1, sizeof text - 1, logFile);
            return QString::fromUtf8(text);
        }

        QTemporaryDir dir;
        orvo::Preferences preferences;
        std::FILE* logFile = std::tmpfile();
        orvo::DiagnosticLog log;
        int loginOpened = 0;
        int backPressed = 0;
        orvo::SettingView view;
    };
};

}  // namespace

QTEST_MAIN(SettingViewTest)
#include "tst_setting_view.moc"
