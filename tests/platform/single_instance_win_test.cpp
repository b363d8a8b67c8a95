// One console per Windows session: the session's named mutex decides which console is the
// first; a later one asks it over the pipe to show its window.
#include <windows.h>

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include "platform/single_instance.h"

using orvo::SingleInstance;

namespace {

QString uniqueName() {
    return QStringLiteral("orvo-test-console-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class SingleInstanceWinTest : public QObject {
    Q_OBJECT

  private slots:
    void aLaterStartAsksTheFirstToShowItsWindow() {
        const QString name = uniqueName();
        SingleInstance first(name);
        QVERIFY(first.claim());
        QSignalSpy shown(&first, &SingleInstance::showRequested);

        SingleInstance second(name);
        QVERIFY(!second.claim());
        QTRY_COMPARE(shown.count(), 1);
    }

    // A console that holds the mutex but has no pipe yet (it is still starting) is the first
    // all the same.
    void theMutexAloneDecides() {
        const QString name = uniqueName();
        const HANDLE starting =
            CreateMutexW(nullptr, FALSE, (QStringLiteral("Local\\") + name).toStdWString().c_str());
        QVERIFY(starting != nullptr);
        SingleInstance later(name);
        const bool claimed = later.claim();
        CloseHandle(starting);
        QVERIFY(!claimed);
    }

    void theEndOfTheFirstFreesTheSession() {
        const QString name = uniqueName();
        {
            SingleInstance first(name);
            QVERIFY(first.claim());
        }
        SingleInstance next(name);
        QVERIFY(next.claim());
    }
};

}  // namespace

QTEST_GUILESS_MAIN(SingleInstanceWinTest)
#include "single_instance_win_test.moc"
