// Runs inside scripts/with-session-bus.sh. The test itself plays the Secret Service and answers
// every call late and with a refusal, as a locked keyring whose unlock prompt stays open and is
// then dismissed. The relay must serve terminals all that time.
#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/my_app.h"
#include "platform/preferences.h"
#include "support/captured_log.h"
#include "support/counting_power_request.h"
#include "support/loopback_terminal.h"
#include "view/home/my_home_page.h"
#include "view/login/fake_account_service.h"
#include "view/login/login_view.h"
#include "widget/message_alert.h"
#include "widget/screen_stack.h"

using namespace orvo;
using test::LoopbackTerminal;

namespace {

// The delay has to leave room for the terminal's exchanges that run before an answer arrives, and
// stay well below the 10 second waits for the outcome.
constexpr int kAnswerDelayMs = 1500;

// Stands for the whole object tree of the service: each call is counted at once and gets an error
// reply later, so a caller sees neither a quick failure nor a success.
class SlowSecretService : public QDBusVirtualObject {
  public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        ++calls;
        // Message and connection are captured by value because the references are gone when the
        // timer fires. The timer runs on this thread's event loop, which the application under
        // test shares, so a lookup that blocked that loop would also hold back its own answer.
        QTimer::singleShot(kAnswerDelayMs, [message, connection] {
            QDBusConnection(connection)
                .send(message.createErrorReply(QDBusError::AccessDenied,
                                               QStringLiteral("the prompt was dismissed")));
        });
        // True tells Qt D-Bus that the call is taken, so it sends no error reply of its own while
        // the timer runs.
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // Raised on arrival, before the delay, so a test can tell that a call is pending while its
    // answer is still to come.
    int calls = 0;
};

}  // namespace

class TestSlowSecretService : public QObject {
    Q_OBJECT

    SlowSecretService service_;
    // Both tests keep their preferences here, under different file names (a.ini and b.ini), so no
    // setting passes from one to the other.
    QTemporaryDir dir_;
    std::unique_ptr<test::CapturedLines> logLines_;

    QString logText() const { return logLines_->text(); }

    // Sends one request and runs the event loop until the answers received in total are one more
    // than before. The frames add up over the terminal's life, so a second request on the same
    // terminal passes 1, not 0.
    static void askBusinessStatus(LoopbackTerminal& terminal, int answersBefore) {
        terminal.send(R"({"cmd":"get_business_status","from_product_code":"order_pos",)"
                      R"("from_device_id":"POS-1"})");
        QTRY_COMPARE(terminal.framesWithCmd(QStringLiteral("ack_get_business_status")).size(),
                     answersBefore + 1);
    }

  private slots:
    void initTestCase() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "run inside scripts/with-session-bus.sh");
        // The object is registered before the name, so it is in place as soon as callers can find
        // the service. SubPath hands it the paths below as well, such as
        // /org/freedesktop/secrets/aliases/default.
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &service_,
                                          QDBusConnection::SubPath));
        // Fails if another process already owns the name, which is why the test needs a bus
        // without a real keyring on it.
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
    }

    // A new capture for each test function, so a line that one test searches for cannot come from
    // another.
    void init() { logLines_ = std::make_unique<test::CapturedLines>(); }
    void cleanup() { logLines_.reset(); }

    void theRelayServesWhileThePasswordIsLookedUpAndARefusalIsLogged() {
        MyAppOptions options{0, QString(), logLines_->file(),
                             dir_.filePath(QStringLiteral("a.ini")), false};
        options.powerRequest = test::countedPowerRequest();
        MyApp app(options);
        app.show();
        app.navigator().replaceAllNamed(QStringLiteral("/home"));
        LoopbackTerminal terminal(app.server().serverPort());
        terminal.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-1"));
        QTRY_COMPARE(app.clients().size(), std::size_t{1});

        // A sign-out: the sign-in screen looks the remembered password up.
        const int callsBefore = service_.calls;
        app.navigator().replaceAllNamed(QStringLiteral("/login"));
        // Compared with the earlier count rather than with 0, since the start of the application
        // may have asked the store already.
        QTRY_VERIFY(service_.calls > callsBefore);
        askBusinessStatus(terminal, 0);
        askBusinessStatus(terminal, 1);
        // The line about the refused lookup contains this word, so its absence shows that both
        // answers came while the lookup was still open.
        QVERIFY(!logText().contains(QStringLiteral("비밀번호")));

        QTRY_VERIFY_WITH_TIMEOUT(
            logText().contains(QStringLiteral("저장된 비밀번호를 읽지 못했습니다")), 10'000);
    }

    void aPasswordThatCannotBeStoredTurnsTheAutomaticSignInOff() {
        FakeAccountService account;
        account.answer(200, R"({"data":{}})");
        const QString preferences = dir_.filePath(QStringLiteral("b.ini"));
        MyAppOptions options{0, account.baseUrl(), logLines_->file(), preferences, false};
        options.powerRequest = test::countedPowerRequest();
        MyApp app(options);
        app.show();
        app.open();
        auto* login = qobject_cast<LoginView*>(app.navigator().top());
        QVERIFY(login != nullptr);
        login->findChild<QAbstractButton*>(QStringLiteral("autoLoginSwitch"))->click();
        login->findChild<QLineEdit*>(QStringLiteral("loginIdField"))->setText("store");
        login->findChild<QLineEdit*>(QStringLiteral("loginPasswordField"))->setText("pw");
        QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("signInButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(app.findChild<QDialog*>() != nullptr);
        QTest::mouseClick(getMessageBoxButtons(app.findChild<QDialog*>()).first(), Qt::LeftButton);

        // The home screen does not wait for the secret store, and its relay serves meanwhile.
        QTRY_VERIFY(qobject_cast<MyHomePage*>(app.navigator().top()) != nullptr);
        // The setting is on as soon as the sign-in is done, before the store has answered. The
        // refusal turns it off later, so this check has to come before the wait for that change.
        QVERIFY(app.services().preferences.autoLogin());
        QTRY_VERIFY(app.server().serverPort() != 0);
        LoopbackTerminal terminal(app.server().serverPort());
        terminal.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-1"));
        askBusinessStatus(terminal, 0);

        QTRY_VERIFY_WITH_TIMEOUT(!app.services().preferences.autoLogin(), 10'000);
        QVERIFY(
            logText().contains(QStringLiteral("비밀번호를 저장하지 못해 자동 로그인을 끕니다")));
        // A separate Preferences object on the same path must agree, so the change does not live
        // in the application's own object alone.
        QVERIFY(!Preferences(preferences).autoLogin());
    }
};

QTEST_MAIN(TestSlowSecretService)
#include "tst_slow_secret_service.moc"
