// The installation's device id: made once, kept, and replaced only when the stored one is not
// accepted.
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "platform/device_id.h"

using namespace orvo;

class TestStartUp : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir folder_;

    QString preferencesPath() const { return folder_.filePath(QStringLiteral("prefs.ini")); }

  private slots:
    // Runs after each test function and each data row, so every one starts without a stored id
    // instead of finding the one left by the row before it.
    void cleanup() { QFile::remove(preferencesPath()); }

    void aNewIdIsMadeOnceAndKept() {
        QString made;
        {
            // The block ends the first QSettings, whose destructor writes pending changes, before
            // a second one stands in for the next start.
            QSettings preferences(preferencesPath(), QSettings::IniFormat);
            made = initDeviceId(preferences);
        }
        // One platform letter and 20 characters of the alphabet.
        QCOMPARE(made.size(), 21);
        QCOMPARE(made.front(), devicePlatformLetter());
#ifndef _WIN32
        // The literal pins the letter down; the comparison with devicePlatformLetter() alone would
        // pass for any letter.
        QCOMPARE(made.front(), QLatin1Char('A'));
#endif
        for (const QChar c : made.mid(1))
            QVERIFY2(
                QString::fromLatin1(kDeviceIdAlphabet.data(), kDeviceIdAlphabet.size()).contains(c),
                qPrintable(made));
        // Making the id also sets the one that the rest of the process gets from localDeviceId().
        QCOMPARE(localDeviceId(), made);

        // The next start reads the same id.
        QSettings again(preferencesPath(), QSettings::IniFormat);
        QCOMPARE(again.value(QStringLiteral("device_id")).toString(), made);
        QCOMPARE(initDeviceId(again), made);
    }

    void twoNewIdsDiffer() {
        QVERIFY(makeDeviceId(QLatin1Char('A')) != makeDeviceId(QLatin1Char('A')));
    }

    // The length of 21 and a first letter of W or A decide. The other characters are not judged,
    // so the row with dashes is kept, and the letter need not be that of the running platform.
    void storedIds_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("W, 21") << "W" + QString(20, QLatin1Char('x')) << true;
        QTest::newRow("A, 21") << "A" + QString(20, QLatin1Char('x')) << true;
        QTest::newRow("outside the alphabet") << "W" + QString(20, QLatin1Char('-')) << true;
        QTest::newRow("20 characters") << "W" + QString(19, QLatin1Char('x')) << false;
        QTest::newRow("22 characters") << "W" + QString(21, QLatin1Char('x')) << false;
        QTest::newRow("lower-case w") << "w" + QString(20, QLatin1Char('x')) << false;
        QTest::newRow("B") << "B" + QString(20, QLatin1Char('x')) << false;
        QTest::newRow("empty") << QString() << false;
    }
    void storedIds() {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        QSettings preferences(preferencesPath(), QSettings::IniFormat);
        // The null string of the "empty" row is not written at all, so that row covers a missing
        // key.
        if (!stored.isNull()) preferences.setValue(QStringLiteral("device_id"), stored);
        const QString id = initDeviceId(preferences);
        // One comparison serves both outcomes: a kept id equals the stored one, and a replaced id
        // must differ from it.
        QCOMPARE(id == stored, kept);
        QVERIFY(isAcceptedDeviceId(id));
        QCOMPARE(preferences.value(QStringLiteral("device_id")).toString(), id);
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_start_up.moc"
