/*
 * Runs the store over an INI file in a temporary directory, with the protect and unprotect
 * functions passed in by the test. The test and the store share one QSettings object, so a test
 * can look at the raw value beneath the store or plant one there before a load. Failure is driven
 * from both sides: by a raw value that unscramble rejects, and by a protect function that returns
 * nothing.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "platform/protected_setting_store.h"

namespace {

using orvo::ProtectedSettingStore;

// Stands in for DPAPI: a reversible scramble with a marker, so that values which were not
// protected by it fail to unprotect, as they do with DPAPI.
std::optional<std::string> scramble(std::string_view clear) {
    std::string sealed = "SEALED:";
    for (char c : clear) sealed.push_back(static_cast<char>(c ^ 0x5a));
    return sealed;
}

std::optional<std::string> unscramble(std::string_view sealed) {
    if (!sealed.starts_with("SEALED:")) return std::nullopt;
    std::string clear;
    // XOR with 0x5a is its own inverse, so the step that scrambled the text restores it. The 7
    // characters skipped are the length of "SEALED:".
    for (char c : sealed.substr(7)) clear.push_back(static_cast<char>(c ^ 0x5a));
    return clear;
}

std::optional<std::string> refuse(std::string_view) {
    return std::nullopt;
}

class ProtectedSettingStoreTest : public QObject {
    Q_OBJECT

  private slots:
    void protectedValueRoundTripsAndIsNotStoredInClear() {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("p.ini"), QSettings::IniFormat);
        ProtectedSettingStore store(settings, scramble, unscramble);
        QString error;
        QVERIFY(store.store(QStringLiteral("user_password"), QStringLiteral("암호 pw1"), &error));

        const QString raw = settings.value(QStringLiteral("user_password")).toString();
        QVERIFY(!raw.isEmpty());
        // The ASCII tail of the password is what is looked for: a value written without protection
        // would show it here, even if the Korean part were escaped in some way.
        QVERIFY(!raw.contains(QStringLiteral("pw1")));
        QCOMPARE(store.load(QStringLiteral("user_password"), &error), QStringLiteral("암호 pw1"));
    }

    void valueThatDoesNotUnprotectIsUsedAsRead_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("clear text") << QStringLiteral("plain-password");
        // Valid Base64 that is not a protected value.
        QTest::newRow("base64 looking") << QStringLiteral("abcd1234");
    }

    void valueThatDoesNotUnprotectIsUsedAsRead() {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        QSettings settings(dir.filePath("p.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("user_password"), stored);
        ProtectedSettingStore store(settings, scramble, unscramble);
        QString error;
        // As Base64, "abcd1234" would give six bytes, fewer than the seven of the marker, so
        // unscramble rejects it and the stored text must come back unchanged.
        QCOMPARE(store.load(QStringLiteral("user_password"), &error), stored);
    }

    void refusedProtectionWritesNothing() {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("p.ini"), QSettings::IniFormat);
        // An older value is planted so that a store which clears the key on failure is caught as
        // well as one that overwrites it.
        settings.setValue(QStringLiteral("user_password"), QStringLiteral("older"));
        ProtectedSettingStore store(settings, refuse, unscramble);
        QString error;
        QVERIFY(!store.store(QStringLiteral("user_password"), QStringLiteral("newer"), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(settings.value(QStringLiteral("user_password")).toString(),
                 QStringLiteral("older"));
    }
};

}  // namespace

QTEST_GUILESS_MAIN(ProtectedSettingStoreTest)
#include "tst_protected_setting_store.moc"
