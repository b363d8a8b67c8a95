// The rules of the sign-in, without a window and without a Secret Service: the sign-in flow
// against a stand-in account service, its remembered password kept by the test.
#include <QSettings>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "view/login/address_for_log.h"
#include "view/login/fake_account_service.h"
#include "view/login/sign_in_flow_harness.h"

namespace {

using orvo::SignInFlow;
using orvo::SignInOutcome;
using Outcomes = QList<SignInOutcome>;

const QByteArray kAccepted = R"({"authorization":"token","data":{"store":"s1"}})";
const QString kAccountError = QStringLiteral("계정정보를 확인하세요.");
const QString kIdMissing = QStringLiteral("아이디는 반드시 입력하셔야 합니다.");
const QString kPasswordMissing = QStringLiteral("암호는 반드시 입력해야 합니다.");

class SignInFlowRulesTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        service_ = std::make_unique<FakeAccountService>();
        service_->answer(200, kAccepted);
    }

    // Sorting the service's reply.

    void repliesAreSorted_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<SignInOutcome>("outcome");
        QTest::addColumn<QString>("reason");
        const auto http = [](int status) {
            return QStringLiteral("계정 서비스가 HTTP %1 로 응답했습니다").arg(status);
        };
        QTest::newRow("200") << 200 << false << SignInOutcome::Accepted << QString();
        QTest::newRow("201") << 201 << false << SignInOutcome::Refused << QString();
        QTest::newRow("250") << 250 << false << SignInOutcome::Refused << QString();
        QTest::newRow("299") << 299 << false << SignInOutcome::Refused << QString();
        QTest::newRow("199") << 199 << false << SignInOutcome::Failed << http(199);
        QTest::newRow("300") << 300 << false << SignInOutcome::Failed << http(300);
        QTest::newRow("302") << 302 << false << SignInOutcome::Failed << http(302);
        QTest::newRow("404") << 404 << false << SignInOutcome::Failed << http(404);
        QTest::newRow("500") << 500 << false << SignInOutcome::Failed << http(500);
        QTest::newRow("no reply, service not reached")
            << 0 << true << SignInOutcome::Unreachable << QStringLiteral("no route");
        QTest::newRow("no reply, certificate refused")
            << 0 << false << SignInOutcome::Failed << QStringLiteral("no route");
    }

    void repliesAreSorted() {
        QFETCH(int, status);
        QFETCH(bool, unreachable);
        orvo::AccountReply reply;
        reply.status = status;
        reply.unreachable = unreachable;
        if (status == 0) reply.error = QStringLiteral("no route");
        QString reason;
        QTEST(orvo::sortReply(reply, &reason), "outcome");
        QTEST(reason, "reason");
    }

    // The form's checks.

    void emptyFieldsShowTheirMessagesAndSendNothing_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("idMessage");
        QTest::addColumn<QString>("passwordMessage");
        QTest::newRow("no account name") << ""
                                         << "pw" << kIdMissing << "";
        QTest::newRow("no password") << "store"
                                     << ""
                                     << "" << kPasswordMissing;
        QTest::newRow("neither") << ""
                                 << "" << kIdMissing << kPasswordMissing;
    }

    void emptyFieldsShowTheirMessagesAndSendNothing() {
        QFETCH(QString, id);
        QFETCH(QString, password);
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        SignInFlow& flow = login.start();
        login.signIn(id, password);

        QTEST(flow.idMessage(), "idMessage");
        QTEST(flow.passwordMessage(), "passwordMessage");
        QVERIFY(!flow.busy());
        QVERIFY(!flow.signInFailed());
        QTest::qWait(100);
        QVERIFY(service_->requests.isEmpty());
        QVERIFY(login.outcomes.isEmpty());
        QCOMPARE(login.preferences.userId(), QString());
        QVERIFY(login.logText().isEmpty());
    }

    // Accepted.

    void acceptedSignInSendsTheRequestAndOpensHome_data() {
        QTest::addColumn<orvo::HostPlatform>("platform");
        QTest::addColumn<QByteArray>("body");
        const auto body = [](const QByteArray& ver, const QByteArray& os) {
            // Plain literals: moc cannot read raw strings that hold an escaped quote.
            return "{\"id\":\"매장1\",\"pw\":\"p\\\"w 1\",\"ver\":\"" + ver +
                   "\",\"product_code\":\"order_server\","
                   "\"device_id\":\"W1234567890abcdefghij\",\"os\":\"" +
                   os + "\"}";
        };
        const QByteArray version = ORVO_EXPECTED_VERSION;
        QTest::newRow("windows") << orvo::HostPlatform::Windows << body(version, "windows");
        QTest::newRow("android") << orvo::HostPlatform::Android
                                 << body(version + "." + ORVO_EXPECTED_BUILD_NUMBER, "android");
        QTest::newRow("other") << orvo::HostPlatform::Other << body("", "");
    }

    void acceptedSignInSendsTheRequestAndOpensHome() {
        QFETCH(orvo::HostPlatform, platform);
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.context.platform = platform;
        SignInFlow& flow = login.start();
        login.signIn(QStringLiteral("매장1"), QStringLiteral("p\"w 1"));
        QVERIFY(flow.busy());

        QTRY_COMPARE(login.homeOpened, 1);
        QCOMPARE(login.outcomes, Outcomes{SignInOutcome::Accepted});
        QCOMPARE(service_->requests.size(), 1);
        const FakeAccountService::Request& request = service_->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/auth/login"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QTEST(request.body, "body");
        QCOMPARE(login.preferences.userId(), QStringLiteral("매장1"));
        QCOMPARE(login.preferences.autoLogin(), false);
        QVERIFY(login.exitCodes.isEmpty());
        QVERIFY(login.logTextBesidesHttpWarning().isEmpty());
        // busy stays on until the home screen takes the sign-in screen down.
        QVERIFY(flow.busy());
        QVERIFY(!flow.signInFailed());
        // The switch is off: no password is remembered.
        QTest::qWait(20);
        QCOMPARE(login.passwordStores, 0);
    }

    // Refused.

    void refusedSignInShowsTheAccountErrorWithoutALogLine_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("201") << 201;
        QTest::newRow("250") << 250;
        QTest::newRow("299") << 299;
    }

    void refusedSignInShowsTheAccountErrorWithoutALogLine() {
        QFETCH(int, status);
        service_->answer(status, kAccepted);
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("wrong"));

        QTRY_VERIFY(login.settled());
        QCOMPARE(login.outcomes, Outcomes{SignInOutcome::Refused});
        expectAccountError(login);
        QVERIFY(login.logTextBesidesHttpWarning().isEmpty());
        QCOMPARE(login.preferences.userId(), QString());
        QVERIFY(login.alerts.isEmpty());
        // The form keeps what was typed.
        QCOMPARE(login.flow->form().loginId, QStringLiteral("store"));
        QCOMPARE(login.flow->form().password, QStringLiteral("wrong"));
    }

    // Failed.

    void failedExchangeShowsTheAccountErrorWithALogLine_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accountStored");
        QTest::newRow("500") << 500 << kAccepted << false;
        QTest::newRow("404") << 404 << QByteArray() << false;
        QTest::newRow("body not JSON") << 200 << QByteArray("<html>ok</html>") << true;
        QTest::newRow("body not an object") << 200 << QByteArray("[1]") << true;
        QTest::newRow("no data") << 200 << QByteArray(R"({"authorization":"t"})") << true;
        QTest::newRow("data not an object") << 200 << QByteArray(R"({"data":"x"})") << true;
        QTest::newRow("authorization not a text")
            << 200 << QByteArray(R"({"authorization":1,"data":{}})") << true;
    }

    void failedExchangeShowsTheAccountErrorWithALogLine() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accountStored);
        service_->answer(status, body);
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.start();
        login.flow->setAutoLogin(true);
        login.signIn(QStringLiteral("store"), QStringLiteral("zq-secret-1"));

        QTRY_VERIFY(login.settled());
        QCOMPARE(login.outcomes, Outcomes{SignInOutcome::Failed});
        expectAccountError(login);
        const QString log = login.logTextBesidesHttpWarning();
        QCOMPARE(log.count(QLatin1Char('\n')), 1);
        QVERIFY(log.contains(QStringLiteral("로그인 실패")));
        QVERIFY(!log.contains(QStringLiteral("zq-secret-1")));
        // What an accepted status stores stands although the body is unusable.
        QCOMPARE(login.preferences.userId(), accountStored ? QStringLiteral("store") : QString());
        QCOMPARE(login.preferences.autoLogin(), accountStored);
        QTRY_COMPARE(login.password, accountStored ? QStringLiteral("zq-secret-1") : QString());
    }

    void redirectIsAFailedExchangeAndThePasswordGoesNowhereElse_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("302") << 302;
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }

    void redirectIsAFailedExchangeAndThePasswordGoesNowhereElse() {
        QFETCH(int, status);
        FakeAccountService elsewhere;
        elsewhere.answer(200, kAccepted);
        service_->redirect(status, elsewhere.baseUrl() + QStringLiteral("/auth/login"));
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("zq-secret-1"));

        QTRY_VERIFY(login.settled());
        QTest::qWait(50);
        QVERIFY(elsewhere.requests.isEmpty());
        QCOMPARE(login.outcomes, Outcomes{SignInOutcome::Failed});
        expectAccountError(login);
        QVERIFY(login.logText().contains(QString::number(status)));
    }

    void missingAddressFailsAndNamesTheSetting() {
        SignInFlowHarness login(preferencesFile(), QString());
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        // Without an exchange: at once.
        QVERIFY(login.settled());
        QCOMPARE(login.outcomes, Outcomes{SignInOutcome::Failed});
        expectAccountError(login);
        QVERIFY(login.logText().contains(QStringLiteral("account_base_url")));
    }

    void addressThatIsNoHttpAddressFails_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("other scheme") << "ftp://127.0.0.1:1";
        QTest::newRow("no host") << "http://";
        QTest::newRow("no scheme") << "accounts.example";
    }

    void addressThatIsNoHttpAddressFails() {
        QFETCH(QString, address);
        SignInFlowHarness login(preferencesFile(), address);
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.settled());
        QCOMPARE(login.outcomes, Outcomes{SignInOutcome::Failed});
        expectAccountError(login);
        QVERIFY(login.logText().contains(QStringLiteral("올바른 http(s) 주소가 아닙니다")));
    }

    void tlsCertificateIsCheckedByThePlatformRules() {
#ifdef _WIN32
        QSKIP(
            "the test certificate is made with the openssl program and trusted through "
            "OpenSSL's certificate file; Windows has neither (Schannel trusts its own store)");
#endif
        const TestCertificate certificate = makeTestCertificate(dir_->path());
        QVERIFY2(certificate.error.isEmpty(), qPrintable(certificate.error));
        FakeAccountService secure(&certificate.serverConfiguration);
        secure.answer(200, kAccepted);
        {
            SignInFlowHarness untrusted(preferencesFile(), secure.baseUrl());
            untrusted.start();
            untrusted.signIn(QStringLiteral("store"), QStringLiteral("pw"));
            QTRY_VERIFY(untrusted.settled());
            // A certificate that fails is no reason to try again.
            QCOMPARE(untrusted.outcomes, Outcomes{SignInOutcome::Failed});
            expectAccountError(untrusted);
            // One line, the failure: an https address writes no warning.
            QCOMPARE(untrusted.logText().count(QLatin1Char('\n')), 1);
            QVERIFY(secure.requests.isEmpty());
        }
        // Once the certificate is trusted like any installed authority, the same service passes.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        const QSslConfiguration original = trusting;
        trusting.addCaCertificate(certificate.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        SignInFlowHarness trusted(preferencesFile(), secure.baseUrl());
        trusted.start();
        trusted.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(trusted.settled());
        QSslConfiguration::setDefaultConfiguration(original);
        QCOMPARE(trusted.homeOpened, 1);
        QCOMPARE(secure.requests.size(), 1);
        QVERIFY(trusted.logText().isEmpty());
    }

    // Unreachable.

    void unreachableServiceFailsTheOperatorsSignIn_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no connection") << false << "통신하지 못했습니다";
        QTest::newRow("no reply") << true << "응답하지 않았습니다";
    }

    void unreachableServiceFailsTheOperatorsSignIn() {
        QFETCH(bool, silent);
        QFETCH(QString, logged);
        if (silent) {
            service_->staySilent();
        } else {
            service_->goOffline();
        }
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.context.replyTimeout = std::chrono::milliseconds(300);
        login.context.firstRetryPause = std::chrono::milliseconds(20);
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.settled());
        QCOMPARE(login.outcomes, Outcomes{SignInOutcome::Unreachable});
        expectAccountError(login);
        QVERIFY(login.logText().contains(QStringLiteral("로그인 실패")));
        QVERIFY2(login.logText().contains(logged), qPrintable(login.logText()));
        // The operator's sign-in is not tried again.
        QTest::qWait(100);
        QVERIFY(login.retryPauses().isEmpty());
        QCOMPARE(login.outcomes.size(), 1);
    }

    void silentServiceTimesOutAndTheErrorStaysDuringTheNextAttempt() {
        service_->staySilent();
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.context.replyTimeout = std::chrono::milliseconds(300);
        SignInFlow& flow = login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.settled());
        expectAccountError(login);
        QVERIFY(login.logText().contains(QStringLiteral("응답하지 않았습니다")));

        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QVERIFY(flow.busy());
        QCOMPARE(flow.idMessage(), kAccountError);
        QCOMPARE(flow.passwordMessage(), kAccountError);
        QTRY_VERIFY(login.settled());
        QCOMPARE(service_->requests.size(), 2);
        QCOMPARE(login.outcomes,
                 Outcomes({SignInOutcome::Unreachable, SignInOutcome::Unreachable}));
    }

    void aSecondSignInWaitsForTheFirst() {
        service_->staySilent();
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.context.replyTimeout = std::chrono::milliseconds(300);
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.settled());
        QCOMPARE(service_->requests.size(), 1);
        QCOMPARE(login.outcomes.size(), 1);
    }

    // What the diagnostic log shows of the address.

    void plainHttpWarnsAtEachSignInAndNoAddressShowsItsUserInformation() {
        QString base = service_->baseUrl();
        base.replace(QStringLiteral("http://"), QStringLiteral("http://kim:zq-url-secret@"));
        SignInFlowHarness login(preferencesFile(), base);
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.settled());
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.settled());

        // A service that cannot be reached: its error text names the address too.
        login.context.accountUrlOverride = QStringLiteral("http://kim:zq-url-secret@127.0.0.1:1");
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.flow->signInFailed());

        const QString log = login.logText();
        QCOMPARE(log.count(QString::fromUtf16(SignInEffects::kHttpWarning)), 3);
        QVERIFY(log.contains(QStringLiteral(
            "경고: 계정 서비스가 http 주소입니다. 비밀번호가 암호화되지 않은 채 네트워크로 "
            "전송됩니다: http://…@127.0.0.1:")));
        QVERIFY(log.contains(QStringLiteral("로그인 실패")));
        QVERIFY(!log.contains(QStringLiteral("zq-url-secret")));
        QVERIFY(!log.contains(QStringLiteral("kim")));
    }

    void addressesForTheLog_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no user information") << "https://accounts.example:8443/base"
                                             << "https://accounts.example:8443/base";
        QTest::newRow("name and password") << "http://kim:pw@10.0.0.5:8080/a"
                                           << "http://…@10.0.0.5:8080/a";
        QTest::newRow("not a URL at all") << "kim:pw@host"
                                          << "…@host";
        QTest::newRow("an @ in the password") << "http://kim:p@w@host"
                                              << "http://…@host";
    }

    void addressesForTheLog() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(orvo::addressForLog(text), shown);
        // The network layer names addresses as URLs, with their scheme.
        if (!text.contains(QStringLiteral("://"))) return;
        const QString error = QStringLiteral("Error transferring %1 - server replied: x").arg(text);
        QCOMPARE(orvo::withoutUserInfo(error),
                 QStringLiteral("Error transferring %1 - server replied: x").arg(shown));
    }

    void addressComesFromTheCommandLineOrThePreference() {
        FakeAccountService fromCommandLine;
        fromCommandLine.answer(200, kAccepted);
        writePreference("account_base_url", service_->baseUrl());
        {
            SignInFlowHarness login(preferencesFile(), QString());
            login.start();
            login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
            QTRY_COMPARE(login.homeOpened, 1);
            QCOMPARE(service_->requests.size(), 1);
        }
        SignInFlowHarness login(preferencesFile(), fromCommandLine.baseUrl() + QStringLiteral("/"));
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_COMPARE(login.homeOpened, 1);
        QCOMPARE(fromCommandLine.requests.size(), 1);
        QCOMPARE(fromCommandLine.requests[0].path, QByteArray("/auth/login"));
        QCOMPARE(service_->requests.size(), 1);
    }

    // The account an accepted sign-in stores.

    void newAccountAlertOnlyWhenTheAccountChanges() {
        const QString title = QStringLiteral("오르보");
        const QString content = QStringLiteral(
            "새로운 계정으로 로그인합니다. 이전 계정에서 사용하던 데이터를 초기화합니다.");
        {
            SignInFlowHarness first(preferencesFile(), service_->baseUrl());
            first.holdAlerts = true;
            first.start();
            first.signIn(QStringLiteral("store-a"), QStringLiteral("pw"));
            QTRY_COMPARE(first.alerts.size(), 1);
            QCOMPARE(first.alerts[0].title, title);
            QCOMPARE(first.alerts[0].content, content);
            // Nothing is stored and no screen opens until the operator closes the alert.
            QTest::qWait(50);
            QCOMPARE(first.preferences.userId(), QString());
            QCOMPARE(first.homeOpened, 0);
            QVERIFY(first.outcomes.isEmpty());
            first.closeAlert();
            QCOMPARE(first.homeOpened, 1);
        }
        {
            SignInFlowHarness same(preferencesFile(), service_->baseUrl());
            same.start();
            same.signIn(QStringLiteral("store-a"), QStringLiteral("pw"));
            QTRY_COMPARE(same.homeOpened, 1);
            QVERIFY(same.alerts.isEmpty());
        }
        SignInFlowHarness other(preferencesFile(), service_->baseUrl());
        other.start();
        other.signIn(QStringLiteral("store-b"), QStringLiteral("pw"));
        QTRY_COMPARE(other.homeOpened, 1);
        QCOMPARE(other.alerts.size(), 1);
        QCOMPARE(other.preferences.userId(), QStringLiteral("store-b"));
    }

    void alertClosedAfterTheFlowIsGoneDoesNothing() {
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.holdAlerts = true;
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_COMPARE(login.alerts.size(), 1);
        login.flow.reset();
        login.closeAlert();
        QCOMPARE(login.homeOpened, 0);
        QCOMPARE(login.preferences.userId(), QString());
    }

    // The first display and the remembered password.

    void firstDisplayFillsTheFormAndWritesTheSwitchBackAsRead() {
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        int filled = 0;
        login.start();
        QObject::connect(login.flow.get(), &SignInFlow::formFilled, [&filled] { ++filled; });
        QCOMPARE(login.flow->form().loginId, QString());
        QCOMPARE(login.flow->form().password, QString());
        QCOMPARE(login.flow->form().autoLogin, false);
        // Absent, written back as off.
        QSettings settings(preferencesFile(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("auto_login")).toString(), QStringLiteral("false"));
        QTest::qWait(50);
        // Nothing remembered, nothing filled later.
        QCOMPARE(filled, 0);
        QVERIFY(service_->requests.isEmpty());
        QVERIFY(login.logText().isEmpty());
    }

    void automaticSignInAtTheNextStart() {
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.start();
        QVERIFY(!login.flow->form().autoLogin);
        login.flow->setAutoLogin(true);
        login.signIn(QStringLiteral("store"), QStringLiteral("비밀 pw"));
        QTRY_COMPARE(login.homeOpened, 1);
        // The password is stored in the background.
        QTRY_COMPARE(login.password, QStringLiteral("비밀 pw"));
        QCOMPARE(login.preferences.autoLogin(), true);

        SignInFlow& next = login.start();
        QCOMPARE(next.form().loginId, QStringLiteral("store"));
        QVERIFY(next.form().autoLogin);
        QTRY_COMPARE(next.form().password, QStringLiteral("비밀 pw"));
        QTRY_COMPARE(login.homeOpened, 2);
        QCOMPARE(service_->requests.size(), 2);
        QCOMPARE(service_->requests[1].body, service_->requests[0].body);
    }

    void firstDisplayRunsOnce() {
        rememberAccount();
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.password = QStringLiteral("pw");
        SignInFlow& flow = login.start();
        flow.initData();
        QTRY_COMPARE(login.homeOpened, 1);
        QTest::qWait(50);
        QCOMPARE(service_->requests.size(), 1);
    }

    void switchOffKeepsAnEarlierPasswordButDoesNotSignInByItself() {
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.start();
        login.flow->setAutoLogin(true);
        login.signIn(QStringLiteral("store"), QStringLiteral("older-pw"));
        QTRY_COMPARE(login.homeOpened, 1);
        QTRY_COMPARE(login.password, QStringLiteral("older-pw"));
        login.preferences.setAutoLogin(false);  // as a sign-out leaves it

        SignInFlow& second = login.start();
        QTRY_COMPARE(second.form().password, QStringLiteral("older-pw"));
        QVERIFY(!second.form().autoLogin);
        QTest::qWait(100);
        QCOMPARE(service_->requests.size(), 1);
        login.signIn(QStringLiteral("store"), QStringLiteral("newer-pw"));
        QTRY_COMPARE(login.homeOpened, 2);
        QCOMPARE(login.passwordStores, 1);

        SignInFlow& last = login.start();
        QTRY_COMPARE(last.form().password, QStringLiteral("older-pw"));
        QCOMPARE(login.preferences.autoLogin(), false);
        QTest::qWait(100);
        QCOMPARE(service_->requests.size(), 2);
    }

    void whatTheOperatorTypedStaysWhenTheRememberedPasswordArrives() {
        writePreference(QStringLiteral("user_id"), QStringLiteral("store"));
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.password = QStringLiteral("remembered");
        SignInFlow& flow = login.start();
        // The store answers later; the operator is quicker.
        flow.setPassword(QStringLiteral("typed"));
        QTest::qWait(50);
        QCOMPARE(flow.form().password, QStringLiteral("typed"));
    }

    void rememberedPasswordProblemsAreLogged_data() {
        QTest::addColumn<QString>("loadError");
        QTest::addColumn<QString>("logged");
        QTest::newRow("store unreadable") << "locked"
                                          << "저장된 비밀번호를 읽지 못했습니다: locked";
        QTest::newRow("nothing remembered")
            << ""
            << "자동 로그인: 저장된 비밀번호가 없습니다 (저장되지 않았거나 키링 잠금 "
               "해제가 취소되었습니다)";
    }

    void rememberedPasswordProblemsAreLogged() {
        QFETCH(QString, loadError);
        QFETCH(QString, logged);
        rememberAccount();
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.loadError = loadError;
        SignInFlow& flow = login.start();
        QTRY_VERIFY(login.logText().contains(logged));
        // The automatic sign-in runs as the button would: without a password, the form's check.
        QCOMPARE(flow.passwordMessage(), kPasswordMissing);
        QTest::qWait(50);
        QVERIFY(service_->requests.isEmpty());
    }

    void aPasswordThatCannotBeStoredTurnsTheAutomaticSignInOff() {
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.storeError = QStringLiteral("no keyring");
        login.start();
        login.flow->setAutoLogin(true);
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        // The home screen does not wait for the store.
        QTRY_COMPARE(login.homeOpened, 1);
        QTRY_VERIFY(!login.preferences.autoLogin());
        QVERIFY(login.logText().contains(
            QStringLiteral("비밀번호를 저장하지 못해 자동 로그인을 끕니다: no keyring")));
        QCOMPARE(login.password, QString());
    }

    // The automatic sign-in's tries.

    // A PC whose network comes up late at boot: the automatic sign-in tries again, with a
    // growing pause, until the service answers.
    void automaticSignInOutlastsAnUnreachableService_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("no connection") << false;
        QTest::newRow("no reply") << true;
    }

    void automaticSignInOutlastsAnUnreachableService() {
        QFETCH(bool, silent);
        rememberAccount();
        if (silent) {
            service_->staySilent();
        } else {
            service_->goOffline();
        }
        SignInFlowHarness next(preferencesFile(), service_->baseUrl());
        next.password = QStringLiteral("pw");
        next.quickenRetries();
        SignInFlow& flow = next.start();
        // Between the tries the form shows the account error, as after any failed sign-in.
        QTRY_VERIFY(next.retryPauses().size() >= 4);
        QCOMPARE(flow.idMessage(), kAccountError);
        QCOMPARE(next.retryPauses().mid(0, 4), QStringList({"0.02", "0.04", "0.08", "0.08"}));
        QVERIFY(next.logText().contains(
            QStringLiteral("자동 로그인: 계정 서비스에 연결하지 못해 0.02초 후 다시 시도합니다")));
        QVERIFY(next.outcomes.size() >= 4);
        QVERIFY(std::all_of(next.outcomes.begin(), next.outcomes.end(), [](SignInOutcome outcome) {
            return outcome == SignInOutcome::Unreachable;
        }));

        service_->answer(200, kAccepted);
        if (!silent) QVERIFY(service_->comeOnline());
        QTRY_COMPARE(next.homeOpened, 1);
        QCOMPARE(next.outcomes.last(), SignInOutcome::Accepted);
    }

    void automaticSignInStopsAtTheFirstAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<SignInOutcome>("outcome");
        QTest::newRow("refusal") << 250 << SignInOutcome::Refused;
        QTest::newRow("server error") << 500 << SignInOutcome::Failed;
    }

    void automaticSignInStopsAtTheFirstAnswer() {
        QFETCH(int, status);
        QFETCH(SignInOutcome, outcome);
        rememberAccount();
        service_->answer(status, QByteArray());
        SignInFlowHarness next(preferencesFile(), service_->baseUrl());
        next.password = QStringLiteral("pw");
        next.quickenRetries();
        next.start();
        QTRY_COMPARE(service_->requests.size(), 1);
        QTRY_VERIFY(next.settled());
        expectAccountError(next);
        // Several times the longest pause.
        QTest::qWait(300);
        QCOMPARE(service_->requests.size(), 1);
        QVERIFY(next.retryPauses().isEmpty());
        QCOMPARE(next.outcomes, Outcomes{outcome});
    }

    void theOperatorsSignInEndsTheAutomaticTries() {
        rememberAccount();
        service_->goOffline();
        SignInFlowHarness next(preferencesFile(), service_->baseUrl());
        next.password = QStringLiteral("pw");
        next.quickenRetries();
        SignInFlow& flow = next.start();
        QTRY_VERIFY(!next.retryPauses().isEmpty());
        QTRY_VERIFY(!flow.busy());
        next.signIn(QStringLiteral("store"), QStringLiteral("typed-pw"));
        QTRY_VERIFY(next.settled());
        const qsizetype pausesBefore = next.retryPauses().size();
        // Several times the longest pause.
        QTest::qWait(300);
        QCOMPARE(next.retryPauses().size(), pausesBefore);
    }

  private:
    QString preferencesFile() const {
        return dir_->filePath(QStringLiteral("preferences.ini"));
    }

    void writePreference(const QString& key, const QVariant& value) {
        QSettings settings(preferencesFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // What an accepted sign-in with the switch on leaves in the preferences; the password is
    // the harness's own.
    void rememberAccount() {
        writePreference(QStringLiteral("user_id"), QStringLiteral("store"));
        writePreference(QStringLiteral("auto_login"), true);
    }

    static void expectAccountError(SignInFlowHarness& login) {
        QVERIFY(!login.flow->busy());
        QVERIFY(login.flow->signInFailed());
        QCOMPARE(login.flow->idMessage(), kAccountError);
        QCOMPARE(login.flow->passwordMessage(), kAccountError);
        QCOMPARE(login.homeOpened, 0);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FakeAccountService> service_;
};

}  // namespace

QTEST_GUILESS_MAIN(SignInFlowRulesTest)
#include "tst_sign_in_flow_rules.moc"
