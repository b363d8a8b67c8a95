// Runs inside scripts/with-secret-service.sh, so the remembered password goes through a real
// Secret Service.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include "support/secret_wait.h"
#include "view/login/address_for_log.h"
#include "view/login/fake_account_service.h"
#include "view/login/login_harness.h"

namespace {

using orvo::test::loadedPassword;

const QByteArray kAccepted = R"({"authorization":"token","data":{"store":"s1"}})";
const QString kAccountError = QStringLiteral("계정정보를 확인하세요.");

class LoginViewTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        service_ = std::make_unique<FakeAccountService>();
        service_->answer(200, kAccepted);
    }

    void emptyFieldsShowTheirMessagesAndSendNothing_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("idMessage");
        QTest::addColumn<QString>("passwordMessage");
        const QString idMessage = QStringLiteral("아이디는 반드시 입력하셔야 합니다.");
        const QString passwordMessage = QStringLiteral("암호는 반드시 입력해야 합니다.");
        QTest::newRow("no account name") << ""
                                         << "pw" << idMessage << "";
        QTest::newRow("no password") << "store"
                                     << ""
                                     << "" << passwordMessage;
        QTest::newRow("neither") << ""
                                 << "" << idMessage << passwordMessage;
    }

    void emptyFieldsShowTheirMessagesAndSendNothing() {
        QFETCH(QString, id);
        QFETCH(QString, password);
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        login.signIn(id, password);

        QTEST(login.idError()->isVisible() ? login.idError()->text() : QString(), "idMessage");
        QTEST(login.passwordError()->isVisible() ? login.passwordError()->text() : QString(),
              "passwordMessage");
        QVERIFY(!login.view->busy());
        QTest::qWait(100);
        QVERIFY(service_->requests.isEmpty());
        QCOMPARE(login.preferences.userId(), QString());
    }

    void enterInEitherFieldSignsInWithTheSameChecks_data() {
        QTest::addColumn<bool>("inPasswordField");
        QTest::newRow("account name field") << false;
        QTest::newRow("password field") << true;
    }

    void enterInEitherFieldSignsInWithTheSameChecks() {
        QFETCH(bool, inPasswordField);
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        QLineEdit* field = inPasswordField ? login.passwordField() : login.idField();

        login.idField()->setText(QStringLiteral("store"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(login.passwordError()->text(), QStringLiteral("암호는 반드시 입력해야 합니다."));
        QTest::qWait(50);
        QVERIFY(service_->requests.isEmpty());

        login.passwordField()->setText(QStringLiteral("pw"));
        QTest::keyClick(field, Qt::Key_Enter);
        QTRY_COMPARE(login.homeOpened, 1);
        QCOMPARE(service_->requests.size(), 1);
    }

    void plainHttpWarnsAtEachSignInAndNoAddressShowsItsUserInformation() {
        QString base = service_->baseUrl();
        base.replace(QStringLiteral("http://"), QStringLiteral("http://kim:zq-url-secret@"));
        LoginHarness login(preferencesFile(), base);
        login.show();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.settled());
        login.view.reset();
        login.show();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.settled());

        // A service that cannot be reached: its error text names the address too.
        login.view.reset();
        login.context.accountUrlOverride = QStringLiteral("http://kim:zq-url-secret@127.0.0.1:1");
        login.show();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.view->signInFailed());

        const QString log = login.logText();
        QCOMPARE(log.count(QString::fromUtf16(LoginHarness::kHttpWarning)), 3);
        QVERIFY(log.contains(QStringLiteral("http://…@127.0.0.1")));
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
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.context.platform = platform;
        login.show();
        login.signIn(QStringLiteral("매장1"), QStringLiteral("p\"w 1"));
        QVERIFY(login.progress()->isVisible());
        QVERIFY(!login.signInButton()->isVisible());

        QTRY_COMPARE(login.homeOpened, 1);
        QCOMPARE(service_->requests.size(), 1);
        const FakeAccountService::Request& request = service_->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/auth/login"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QTEST(request.body, "body");
        QCOMPARE(login.preferences.userId(), QStringLiteral("매장1"));
        QVERIFY(login.exitCodes.isEmpty());
        QVERIFY(login.logTextBesidesHttpWarning().isEmpty());
    }

    void refusedSignInShowsTheAccountErrorWithoutALogLine_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("201") << 201;
        QTest::newRow("299") << 299;
    }

    void refusedSignInShowsTheAccountErrorWithoutALogLine() {
        QFETCH(int, status);
        service_->answer(status, kAccepted);
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        login.signIn(QStringLiteral("store"), QStringLiteral("wrong"));

        QTRY_VERIFY(login.settled());
        expectAccountError(login);
        QVERIFY(login.logTextBesidesHttpWarning().isEmpty());
        QCOMPARE(login.preferences.userId(), QString());
        QVERIFY(login.alerts.isEmpty());
    }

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
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        login.autoLoginSwitch()->click();
        login.signIn(QStringLiteral("store"), QStringLiteral("zq-secret-1"));

        QTRY_VERIFY(login.settled());
        expectAccountError(login);
        const QString log = login.logTextBesidesHttpWarning();
        QCOMPARE(log.count(QLatin1Char('\n')), 1);
        QVERIFY(log.contains(QStringLiteral("로그인 실패")));
        QVERIFY(!log.contains(QStringLiteral("zq-secret-1")));
        QCOMPARE(login.preferences.userId(), accountStored ? QStringLiteral("store") : QString());
        QCOMPARE(login.preferences.autoLogin(), accountStored);
        QCOMPARE(login.homeOpened, 0);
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
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        login.signIn(QStringLiteral("store"), QStringLiteral("zq-secret-1"));

        QTRY_VERIFY(login.settled());
        QTest::qWait(50);
        QVERIFY(elsewhere.requests.isEmpty());
        expectAccountError(login);
        QVERIFY(login.logText().contains(QString::number(status)));
    }

    void newAccountAlertOnlyWhenTheAccountChanges() {
        const QString title = QStringLiteral("오르보");
        const QString content = QStringLiteral(
            "새로운 계정으로 로그인합니다. 이전 계정에서 사용하던 데이터를 초기화합니다.");
        {
            LoginHarness first(preferencesFile(), service_->baseUrl());
            first.holdAlerts = true;
            first.show();
            first.signIn(QStringLiteral("store-a"), QStringLiteral("pw"));
            QTRY_COMPARE(first.alerts.size(), 1);
            QCOMPARE(first.alerts[0].title, title);
            QCOMPARE(first.alerts[0].content, content);
            // Nothing is stored and no screen opens until the operator closes the alert.
            QTest::qWait(50);
            QCOMPARE(first.preferences.userId(), QString());
            QCOMPARE(first.homeOpened, 0);
            first.closeAlert();
            QCOMPARE(first.homeOpened, 1);
        }
        {
            LoginHarness same(preferencesFile(), service_->baseUrl());
            same.show();
            same.signIn(QStringLiteral("store-a"), QStringLiteral("pw"));
            QTRY_COMPARE(same.homeOpened, 1);
            QVERIFY(same.alerts.isEmpty());
        }
        LoginHarness other(preferencesFile(), service_->baseUrl());
        other.show();
        other.signIn(QStringLiteral("store-b"), QStringLiteral("pw"));
        QTRY_COMPARE(other.homeOpened, 1);
        QCOMPARE(other.alerts.size(), 1);
        QCOMPARE(other.preferences.userId(), QStringLiteral("store-b"));
    }

    void automaticSignInAtTheNextStart() {
        {
            LoginHarness first(preferencesFile(), service_->baseUrl());
            first.show();
            QVERIFY(!first.autoLoginSwitch()->isChecked());
            first.autoLoginSwitch()->click();
            first.signIn(QStringLiteral("store"), QStringLiteral("비밀 pw"));
            QTRY_COMPARE(first.homeOpened, 1);
            // The password is stored in the background.
            QTRY_COMPARE(loadedPassword(first.preferences), QStringLiteral("비밀 pw"));
        }
        QCOMPARE(readPreferencesFile().contains("비밀"), false);

        LoginHarness next(preferencesFile(), service_->baseUrl());
        next.show();
        QCOMPARE(next.idField()->text(), QStringLiteral("store"));
        QTRY_COMPARE(next.passwordField()->text(), QStringLiteral("비밀 pw"));
        QVERIFY(next.autoLoginSwitch()->isChecked());
        QTRY_COMPARE(next.homeOpened, 1);
        QCOMPARE(service_->requests.size(), 2);
        QCOMPARE(service_->requests[1].body, service_->requests[0].body);
    }

    // A PC whose network comes up late at boot: the automatic sign-in tries again, with a
    // growing pause, until the service answers.
    void automaticSignInOutlastsAnUnreachableService_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("no connection") << false;
        QTest::newRow("no reply") << true;
    }

    void automaticSignInOutlastsAnUnreachableService() {
        QFETCH(bool, silent);
        rememberAccountForAutomaticSignIn();
        if (silent) {
            service_->staySilent();
        } else {
            service_->goOffline();
        }
        LoginHarness next(preferencesFile(), service_->baseUrl());
        quickenRetries(next);
        next.show();
        // Between the tries the screen shows the account error, as after any failed sign-in.
        QTRY_VERIFY(retryPauses(next).size() >= 4);
        QCOMPARE(next.idError()->text(), kAccountError);
        QCOMPARE(retryPauses(next).mid(0, 4), QStringList({"0.02", "0.04", "0.08", "0.08"}));

        service_->answer(200, kAccepted);
        if (!silent) QVERIFY(service_->comeOnline());
        QTRY_COMPARE(next.homeOpened, 1);
    }

    void automaticSignInStopsAtTheFirstAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("refusal") << 250;
        QTest::newRow("server error") << 500;
    }

    void automaticSignInStopsAtTheFirstAnswer() {
        QFETCH(int, status);
        rememberAccountForAutomaticSignIn();
        service_->answer(status, QByteArray());
        LoginHarness next(preferencesFile(), service_->baseUrl());
        quickenRetries(next);
        next.show();
        QTRY_COMPARE(service_->requests.size(), 2);
        QTRY_VERIFY(next.settled());
        expectAccountError(next);
        // Several times the longest pause.
        QTest::qWait(300);
        QCOMPARE(service_->requests.size(), 2);
        QVERIFY(retryPauses(next).isEmpty());
    }

    void theOperatorsSignInEndsTheAutomaticTries() {
        rememberAccountForAutomaticSignIn();
        service_->goOffline();
        LoginHarness next(preferencesFile(), service_->baseUrl());
        quickenRetries(next);
        next.show();
        QTRY_VERIFY(!retryPauses(next).isEmpty());
        QTRY_VERIFY(!next.view->busy());
        next.signIn(QStringLiteral("store"), QStringLiteral("typed-pw"));
        QTRY_VERIFY(next.settled());
        const qsizetype pausesBefore = retryPauses(next).size();
        // Several times the longest pause.
        QTest::qWait(300);
        QCOMPARE(retryPauses(next).size(), pausesBefore);
    }

    void switchOffKeepsAnEarlierPasswordButDoesNotSignInByItself() {
        {
            LoginHarness first(preferencesFile(), service_->baseUrl());
            first.show();
            first.autoLoginSwitch()->click();
            first.signIn(QStringLiteral("store"), QStringLiteral("older-pw"));
            QTRY_COMPARE(first.homeOpened, 1);
            QTRY_COMPARE(loadedPassword(first.preferences), QStringLiteral("older-pw"));
            first.preferences.setAutoLogin(false);  // as a sign-out leaves it
        }
        {
            LoginHarness second(preferencesFile(), service_->baseUrl());
            second.show();
            QTRY_COMPARE(second.passwordField()->text(), QStringLiteral("older-pw"));
            QVERIFY(!second.autoLoginSwitch()->isChecked());
            QTest::qWait(100);
            QCOMPARE(service_->requests.size(), 1);
            second.signIn(QStringLiteral("store"), QStringLiteral("newer-pw"));
            QTRY_COMPARE(second.homeOpened, 1);
        }
        LoginHarness last(preferencesFile(), service_->baseUrl());
        last.show();
        QTRY_COMPARE(last.passwordField()->text(), QStringLiteral("older-pw"));
        QCOMPARE(last.preferences.autoLogin(), false);
        QTest::qWait(100);
        QCOMPARE(service_->requests.size(), 2);
    }

    void silentServiceTimesOutAndTheErrorStaysDuringTheNextAttempt() {
        service_->staySilent();
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.context.replyTimeout = std::chrono::milliseconds(300);
        login.show();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(login.settled());
        expectAccountError(login);
        QVERIFY(login.logText().contains(QStringLiteral("응답하지 않았습니다")));

        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QVERIFY(login.view->busy());
        QVERIFY(login.idError()->isVisible());
        QCOMPARE(login.idError()->text(), kAccountError);
        QTRY_VERIFY(login.settled());
        QCOMPARE(service_->requests.size(), 2);
    }

    void addressComesFromTheCommandLineOrThePreference() {
        FakeAccountService fromCommandLine;
        fromCommandLine.answer(200, kAccepted);
        writePreference("account_base_url", service_->baseUrl());
        {
            LoginHarness login(preferencesFile(), service_->baseUrl());
            login.context.accountUrlOverride.clear();
            login.show();
            login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
            QTRY_COMPARE(login.homeOpened, 1);
            QCOMPARE(service_->requests.size(), 1);
        }
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.context.accountUrlOverride = fromCommandLine.baseUrl() + QStringLiteral("/");
        login.show();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_COMPARE(login.homeOpened, 1);
        QCOMPARE(fromCommandLine.requests.size(), 1);
        QCOMPARE(fromCommandLine.requests[0].path, QByteArray("/auth/login"));
        QCOMPARE(service_->requests.size(), 1);
    }

    void missingAddressFailsAndNamesTheSetting() {
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.context.accountUrlOverride.clear();
        login.show();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QVERIFY(login.settled());
        expectAccountError(login);
        QVERIFY(login.logText().contains(QStringLiteral("account_base_url")));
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
            LoginHarness untrusted(preferencesFile(), service_->baseUrl());
            untrusted.context.accountUrlOverride = secure.baseUrl();
            untrusted.show();
            untrusted.signIn(QStringLiteral("store"), QStringLiteral("pw"));
            QTRY_VERIFY(untrusted.settled());
            expectAccountError(untrusted);
            QCOMPARE(untrusted.logText().count(QLatin1Char('\n')), 1);
            QVERIFY(secure.requests.isEmpty());
        }
        // Once the certificate is trusted like any installed authority, the same service passes.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        const QSslConfiguration original = trusting;
        trusting.addCaCertificate(certificate.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        LoginHarness trusted(preferencesFile(), service_->baseUrl());
        trusted.context.accountUrlOverride = secure.baseUrl();
        trusted.show();
        trusted.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_VERIFY(trusted.settled());
        QSslConfiguration::setDefaultConfiguration(original);
        QCOMPARE(trusted.homeOpened, 1);
        QCOMPARE(secure.requests.size(), 1);
    }

    void exitButtonEndsTheProgramWithCodeZero() {
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        auto* exit = login.view->findChild<QWidget*>(QStringLiteral("exitButton"));
        QCOMPARE(exit->toolTip(), QStringLiteral("프로그램 종료"));
        QTest::mouseClick(exit, Qt::LeftButton);
        QCOMPARE(login.exitCodes, QList<int>{0});
        QVERIFY(login.view->findChild<QWidget*>(QStringLiteral("keyboardButton")) == nullptr);
    }

  private:
    QString preferencesFile() const {
        return dir_->filePath(QStringLiteral("preferences.ini"));
    }

    QByteArray readPreferencesFile() const {
        QFile file(preferencesFile());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    void writePreference(const QString& key, const QString& value) {
        QSettings settings(preferencesFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // An accepted sign-in with the switch on: the next screen signs in by itself.
    void rememberAccountForAutomaticSignIn() {
        LoginHarness first(preferencesFile(), service_->baseUrl());
        first.show();
        first.autoLoginSwitch()->click();
        first.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_COMPARE(first.homeOpened, 1);
        QTRY_COMPARE(loadedPassword(first.preferences), QStringLiteral("pw"));
    }

    // Automatic tries that follow each other within a tenth of a second.
    static void quickenRetries(LoginHarness& login) {
        login.context.replyTimeout = std::chrono::milliseconds(100);
        login.context.firstRetryPause = std::chrono::milliseconds(20);
        login.context.longestRetryPause = std::chrono::milliseconds(80);
    }

    // The pauses, in seconds, that the automatic sign-in announced before trying again.
    static QStringList retryPauses(LoginHarness& login) {
        static const QRegularExpression announced(
            QStringLiteral("자동 로그인: .* ([0-9.]+)초 후 다시 시도합니다"));
        QStringList pauses;
        for (const QString& line : login.logText().split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = announced.match(line);
            if (match.hasMatch()) pauses << match.captured(1);
        }
        return pauses;
    }

    static void expectAccountError(LoginHarness& login) {
        QVERIFY(!login.view->busy());
        QVERIFY(login.signInButton()->isVisible());
        QVERIFY(login.idError()->isVisible());
        QVERIFY(login.passwordError()->isVisible());
        QCOMPARE(login.idError()->text(), kAccountError);
        QCOMPARE(login.passwordError()->text(), kAccountError);
        QCOMPARE(login.homeOpened, 0);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FakeAccountService> service_;
};

}  // namespace

QTEST_MAIN(LoginViewTest)
#include "tst_login_view.moc"
