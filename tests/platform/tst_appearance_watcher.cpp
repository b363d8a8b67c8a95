// Runs inside scripts/with-session-bus.sh; the test plays the desktop's settings portal.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include "platform/appearance_watcher.h"

using orvo::AppearanceWatcher;

namespace {

// The portal: a connection of its own that owns the portal's name.
QDBusConnection portal() {
    // connectToBus returns the same connection each time it is called with the same name, so the
    // name registered through one portal() call belongs to the connection that later sends the
    // signals.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
}

void announce(const QString& group, const QString& key, uint value) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    // The value travels as a D-Bus variant inside the message. Without the QDBusVariant wrapper it
    // would go out as a plain uint, and the signal's signature would be ssu instead of ssv.
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
    portal().send(signal);
}

}  // namespace

class AppearanceWatcherTest : public QObject {
    Q_OBJECT

  private slots:
    void followsThePortalsColourScheme() {
        QVERIFY2(portal().isConnected(), "run inside scripts/with-session-bus.sh");
        QVERIFY(portal().registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        // The watcher starts from light, so the first announcement, 1, is a real change and must
        // emit changed(true).
        AppearanceWatcher watcher(false);
        QSignalSpy changed(&watcher, &AppearanceWatcher::changed);
        const QString appearance = QStringLiteral("org.freedesktop.appearance");

        announce(appearance, QStringLiteral("color-scheme"), 1);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.last().first().toBool(), true);
        QVERIFY(watcher.dark());

        // Other settings, and the same scheme again, change nothing.
        announce(appearance, QStringLiteral("accent-color"), 0);
        announce(appearance, QStringLiteral("color-scheme"), 1);
        // The count is already 1 before the two signals can arrive, so a comparison made at once
        // would prove nothing. The wait runs the event loop long enough for an unwanted emission
        // to show.
        QTest::qWait(100);
        QCOMPARE(changed.count(), 1);

        // 2 means a light preference, so the watcher goes back from dark to light and emits a
        // second time, now with false.
        announce(appearance, QStringLiteral("color-scheme"), 2);
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toBool(), false);
    }
};

QTEST_GUILESS_MAIN(AppearanceWatcherTest)
#include "tst_appearance_watcher.moc"
