// One console per Windows session: the session's named mutex decides which console is the
// first. The request to show the window is tested between two programs
// (tests/app/tst_single_console_win.cpp): Qt's pipes have no buffer, so a request written
// within one thread waits for a read that thread cannot make.
#include <windows.h>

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
#include "tst_single_instance_win.moc"
