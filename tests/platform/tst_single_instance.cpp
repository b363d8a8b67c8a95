// One console per session: a later start finds the first and asks it to show its window.
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/single_instance.h"

using orvo::SingleInstance;

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private slots:
    void aLaterStartAsksTheFirstToShowItsWindow() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("console"));
        SingleInstance first(name);
        QVERIFY(first.claim());
        QSignalSpy shown(&first, &SingleInstance::showRequested);

        SingleInstance second(name);
        QVERIFY(!second.claim());
        // The request arrives through the event loop, so the count is polled: QTRY_COMPARE runs
        // events while it waits.
        QTRY_COMPARE(shown.count(), 1);

        // Anything else that connects is ignored.
        QLocalSocket stranger;
        stranger.connectToServer(name);
        QVERIFY(stranger.waitForConnected(1000));
        // These 200 bytes are no request to show the window. The first console must drop the
        // connection, and the count stays at the 1 that the second console caused.
        stranger.write(QByteArray(200, 'x'));
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(shown.count(), 1);
    }

    void aSocketLeftByACrashedConsoleDoesNotBlockTheNext() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("console"));
        // A plain file at the socket's path plays the leftover: on Unix, binding to a path that
        // already exists fails, so claim() has to get past it.
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance next(name);
        QVERIFY(next.claim());
        SingleInstance later(name);
        // Shows that the name was really taken over: a later console must now find a live one
        // behind it.
        QVERIFY(!later.claim());
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
