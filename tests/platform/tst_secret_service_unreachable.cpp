// Runs with DBUS_SESSION_BUS_ADDRESS pointing nowhere, so no Secret Service can be reached.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/preferences.h"
#include "support/secret_wait.h"

namespace {

class SecretServiceUnreachableTest : public QObject {
    Q_OBJECT

  private slots:
    void passwordIsRefusedWithAReasonAndNotWrittenAnywhere() {
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.ini");
        orvo::Preferences preferences(file);
        // The file has to exist for the open at the end to succeed, so something other than the
        // password is saved first.
        preferences.setUserId(QStringLiteral("store"));

        QString error;
        QVERIFY(
            !orvo::test::storedPassword(preferences, QStringLiteral("zq-never-stored"), &error));
        QVERIFY(!error.isEmpty());

        QString readError;
        // An empty password alone could also mean that none was saved; the error text is what
        // tells a failed read apart.
        QCOMPARE(orvo::test::loadedPassword(preferences, &readError), QString());
        QVERIFY(!readError.isEmpty());

        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Searching the raw bytes finds the password under whatever key it might have been
        // written.
        QVERIFY(!stored.readAll().contains("zq-never-stored"));
    }
};

}  // namespace

QTEST_GUILESS_MAIN(SecretServiceUnreachableTest)
#include "tst_secret_service_unreachable.moc"
