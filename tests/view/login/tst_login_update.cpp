// The update hand-off of an accepted sign-in, through the sign-in flow (no window).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "view/login/fake_account_service.h"
#include "view/login/sign_in_flow_harness.h"

namespace {

const QString kQuestion =
    QStringLiteral("새로운 업데이트가 있습니다.\r\n지금 업데이트 하시겠습니까?");
const QString kCaption = QStringLiteral("오르보 주문접수서버");
const QByteArray kUpdate =
    R"({"data":{"update_available":"Y","update_version":"2.0.0+7",)"
    R"("update_url":"https://업데이트.example/파일 1.zip","update_autorun":"Y"}})";

class LoginUpdateTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        service_ = std::make_unique<FakeAccountService>();
        service_->answer(200, kUpdate);
    }

    void yesStartsTheUpdaterWithItsNineArgumentsAndEndsTheProgram() {
        installStandInUpdater();
        SignInFlowHarness login = windowsHarness();
        login.answer = 6;
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));

        QTRY_COMPARE(login.exitCodes, QList<int>{0});
        QCOMPARE(login.outcomes, QList<orvo::SignInOutcome>{orvo::SignInOutcome::Accepted});
        QCOMPARE(login.questions.size(), 1);
        QCOMPARE(login.questions[0].title, kCaption);
        QCOMPARE(login.questions[0].content, kQuestion);
        QCOMPARE(login.homeOpened, 0);
        // The account is stored before the hand-off.
        QCOMPARE(login.preferences.userId(), QStringLiteral("store"));

        const QString recorded = supportPath() + QStringLiteral("/updater/arguments.txt");
        QTRY_VERIFY(QFile::exists(recorded));
        QFile file(recorded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList arguments =
            QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        const QStringList expected{
            "-v2",
            "title",
            "7Jik66W067O0IOyjvOusuOygkeyImOyEnOuyhA==",  // 오르보 주문접수서버
            "update_url",
            "aHR0cHM6Ly/sl4XrjbDsnbTtirguZXhhbXBsZS/tjIzsnbwgMS56aXA=",  // the Korean URL in UTF-8
            "update_autorun",
            "WQ==",
            "update_version",
            "Mi4wLjArNw==",
        };
        QCOMPARE(arguments, expected);
    }

    void noOpensTheHomeScreen() {
        installStandInUpdater();
        SignInFlowHarness login = windowsHarness();
        login.answer = 7;
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_COMPARE(login.homeOpened, 1);
        QCOMPARE(login.questions.size(), 1);
        QVERIFY(login.exitCodes.isEmpty());
        QTest::qWait(100);
        QVERIFY(!QFile::exists(supportPath() + QStringLiteral("/updater/arguments.txt")));
    }

    void noUpdateOfferedAsksNothing_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("lower-case y") << QByteArray(R"({"update_available":"y"})");
        QTest::newRow("N") << QByteArray(R"({"update_available":"N"})");
        QTest::newRow("absent") << QByteArray("{}");
        QTest::newRow("not a text") << QByteArray(R"({"update_available":true})");
    }

    void noUpdateOfferedAsksNothing() {
        QFETCH(QByteArray, data);
        service_->answer(200, R"({"data":)" + data + "}");
        SignInFlowHarness login = windowsHarness();
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_COMPARE(login.homeOpened, 1);
        QVERIFY(login.questions.isEmpty());
    }

    void yesFailsTheSignInWhenTheUpdaterCannotBeStarted_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("logged");
        QTest::newRow("updater missing") << kUpdate << false << "tq-updater.exe";
        QTest::newRow("url missing")
            << QByteArray(R"({"data":{"update_available":"Y","update_version":"2",)"
                          R"("update_autorun":"Y"}})")
            << true << "update_url";
        QTest::newRow("version not a text")
            << QByteArray(R"({"data":{"update_available":"Y","update_version":2,)"
                          R"("update_url":"u","update_autorun":"Y"}})")
            << true << "update_version";
    }

    void yesFailsTheSignInWhenTheUpdaterCannotBeStarted() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, installed);
        QFETCH(QString, logged);
        if (installed) installStandInUpdater();
        service_->answer(200, reply);
        SignInFlowHarness login = windowsHarness();
        login.answer = 6;
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));

        QTRY_VERIFY(login.settled());
        QVERIFY(login.exitCodes.isEmpty());
        QCOMPARE(login.homeOpened, 0);
        QCOMPARE(login.flow->idMessage(), QStringLiteral("계정정보를 확인하세요."));
        QCOMPARE(login.outcomes, QList<orvo::SignInOutcome>{orvo::SignInOutcome::Failed});
        QVERIFY(login.logText().contains(logged));
        QTest::qWait(100);
        QVERIFY(!QFile::exists(supportPath() + QStringLiteral("/updater/arguments.txt")));
    }

    void otherPlatformsLogAndOpenTheHomeScreen() {
        installStandInUpdater();
        SignInFlowHarness login(preferencesFile(), service_->baseUrl());
        login.context.appSupportPath = supportPath();
        login.start();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QTRY_COMPARE(login.homeOpened, 1);
        QVERIFY(login.questions.isEmpty());
        QVERIFY(login.exitCodes.isEmpty());
        QVERIFY(login.logText().contains(QStringLiteral("2.0.0+7")));
    }

  private:
    QString preferencesFile() const { return dir_->filePath(QStringLiteral("preferences.ini")); }
    QString supportPath() const { return dir_->filePath(QStringLiteral("support")); }

    SignInFlowHarness windowsHarness() const {
        return SignInFlowHarness(preferencesFile(), service_->baseUrl(),
                                 orvo::HostPlatform::Windows, supportPath());
    }

    void installStandInUpdater() {
        QVERIFY(QDir().mkpath(supportPath() + QStringLiteral("/updater")));
        QVERIFY(QFile::copy(QStringLiteral(ORVO_STAND_IN_UPDATER),
                            supportPath() + QStringLiteral("/updater/tq-updater.exe")));
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FakeAccountService> service_;
};

}  // namespace

QTEST_GUILESS_MAIN(LoginUpdateTest)
#include "tst_login_update.moc"
