// Runs inside scripts/with-secret-service.sh: a private D-Bus session with gnome-keyring.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/preferences.h"
#include "support/secret_wait.h"

namespace {

using orvo::Preferences;
using orvo::test::loadedPassword;
using orvo::test::storedPassword;

// The tests share one temporary directory, but each opens .ini names of its own there, so no test
// sees values another one stored.
class PreferencesTest : public QObject {
    Q_OBJECT

  private slots:
    // QTest calls init() before each test function, and a failure here keeps that function from
    // running.
    void init() { QVERIFY(dir_.isValid()); }

    void emptyStoreReadsAsNothingSet() {
        Preferences preferences(dir_.filePath("empty.ini"));
        QCOMPARE(preferences.userId(), QString());
        QCOMPARE(preferences.autoLogin(), false);
        QCOMPARE(preferences.accountBaseUrl(), QString());
        QString error;
        // A password that was never stored is not a failure: the result is empty and error stays
        // empty too.
        QCOMPARE(loadedPassword(preferences, &error), QString());
        QCOMPARE(error, QString());
    }

    void valuesSurviveReopening() {
        const QString file = dir_.filePath("account.ini");
        {
            // The inner scope destroys this object before the file is opened again, so the values
            // read below must come from storage, not from memory.
            Preferences preferences(file);
            preferences.setUserId(QStringLiteral("매장01"));
            preferences.setAutoLogin(true);
            QString error;
            QVERIFY2(storedPassword(preferences, QStringLiteral("비밀 pw-1234"), &error),
                     qPrintable(error));
        }
        Preferences reopened(file);
        QCOMPARE(reopened.userId(), QStringLiteral("매장01"));
        QCOMPARE(reopened.autoLogin(), true);
        QString error;
        QCOMPARE(loadedPassword(reopened, &error), QStringLiteral("비밀 pw-1234"));
        QCOMPARE(error, QString());
    }

    void passwordNeverReachesThePreferencesFile() {
        const QString file = dir_.filePath("secret.ini");
        Preferences preferences(file);
        preferences.setUserId(QStringLiteral("store"));
        QString error;
        QVERIFY2(storedPassword(preferences, QStringLiteral("zq-visible-9"), &error),
                 qPrintable(error));
        // The second password replaces the first. Both start with "zq-", so one search of the file
        // covers the old and the new one.
        QVERIFY(storedPassword(preferences, QStringLiteral("zq-second-7"), &error));

        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray content = stored.readAll();
        // Finding the user ID proves that the settings have reached the file. Without this, an
        // empty file would pass the password checks that follow.
        QVERIFY(content.contains("store"));
        QVERIFY(!content.contains("zq-"));
#ifdef _WIN32
        // DPAPI: the protected value is kept under "user_password", never the clear text.
        QVERIFY(content.contains("user_password"));
        // Base64 of the clear text would slip past the "zq-" search, so that form is ruled out
        // separately.
        QVERIFY(!content.contains(QByteArray("zq-second-7").toBase64()));
#else
        // Here the password is kept outside the file altogether, so not even its key may appear.
        QVERIFY(!content.contains("user_password"));
#endif
        QCOMPARE(loadedPassword(preferences, &error), QStringLiteral("zq-second-7"));
    }

    void eachPreferencesStoreHasItsOwnPassword() {
        Preferences first(dir_.filePath("first.ini"));
        Preferences second(dir_.filePath("second.ini"));
        QString error;
        QVERIFY(storedPassword(first, QStringLiteral("one"), &error));
        // The order of the steps matters: the second store is read while only the first has a
        // password, and the first is read again after the second got its own. A shared entry would
        // give "one" here or "two" below.
        QCOMPARE(loadedPassword(second, &error), QString());
        QVERIFY(storedPassword(second, QStringLiteral("two"), &error));
        QCOMPARE(loadedPassword(first, &error), QStringLiteral("one"));
    }

    void accountBaseUrlIsReadTrimmed() {
        const QString file = dir_.filePath("url.ini");
        {
            QFile ini(file);
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The quotes make the outer spaces part of the stored value, so it is left to
            // accountBaseUrl() to remove them.
            ini.write("[General]\naccount_base_url=\" https://accounts.example:8443 \"\n");
        }
        QCOMPARE(Preferences(file).accountBaseUrl(),
                 QStringLiteral("https://accounts.example:8443"));
    }

  private:
    QTemporaryDir dir_;
};

}  // namespace

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
