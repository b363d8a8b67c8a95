// The Windows power request sets the event loop thread's execution state: the system is
// required while taken, and only the continuous flag is left once released. The state is read
// back by setting the value it should already have: SetThreadExecutionState returns the
// previous one.
#include <windows.h>

#include <QTest>

#include "platform/power_request.h"

using namespace orvo;

using MakeRequest = std::unique_ptr<PowerRequest> (*)(PowerRequestFailed);
Q_DECLARE_METATYPE(MakeRequest)

class PowerRequestWinTest : public QObject {
    Q_OBJECT

  private slots:
    void setsAndClearsTheThreadsExecutionState_data() {
        QTest::addColumn<MakeRequest>("make");
        QTest::newRow("console") << &consolePowerRequest;
        QTest::newRow("headless relay") << &headlessPowerRequest;
    }

    void setsAndClearsTheThreadsExecutionState() {
        QFETCH(MakeRequest, make);
        QStringList failures;
        const std::unique_ptr<PowerRequest> request =
            make([&](const QString& reason) { failures << reason; });
        QVERIFY(request != nullptr);

        request->take();
        QCOMPARE(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED),
                 EXECUTION_STATE(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
        request->release();
        QCOMPARE(SetThreadExecutionState(ES_CONTINUOUS), EXECUTION_STATE(ES_CONTINUOUS));
        QCOMPARE(failures, QStringList());
    }
};

QTEST_GUILESS_MAIN(PowerRequestWinTest)
#include "tst_power_request_win.moc"
