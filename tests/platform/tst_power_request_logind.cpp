// Runs inside scripts/with-session-bus.sh: its private bus plays the system bus, and the test
// plays logind on it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QTest>
#include <vector>

#include "platform/power_request.h"

using namespace orvo;

namespace {

// logind's manager as far as inhibitors go: each Inhibit() hands out the write end of a pipe of
// its own and keeps the read end, which hangs up once every copy of the write end is closed,
// that is, once that inhibitor has ended.
class StandInLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

  public:
    struct Inhibitor {
        QStringList arguments;  // what, who, why, mode
        int readEnd;
    };

    ~StandInLogind() override {
        for (const Inhibitor& inhibitor : inhibitors) ::close(inhibitor.readEnd);
    }

    bool ended(std::size_t index) const {
        pollfd end{inhibitors.at(index).readEnd, POLLIN, 0};
        return ::poll(&end, 1, 0) == 1 && (end.revents & POLLHUP) != 0;
    }

    std::vector<Inhibitor> inhibitors;

  public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return {};
        inhibitors.push_back({{what, who, why, mode}, ends[0]});
        const QDBusUnixFileDescriptor handedOut(ends[1]);  // a copy of its own
        ::close(ends[1]);
        return handedOut;
    }
};

// The stand-in's own connection, which owns logind's name while it lives.
class LogindOnTheBus {
  public:
    LogindOnTheBus()
        : bus_(
              QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("logind"))) {
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.login1")) &&
                      bus_.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                          QDBusConnection::ExportAllSlots);
    }
    ~LogindOnTheBus() {
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        bus_.unregisterService(QStringLiteral("org.freedesktop.login1"));
    }

    bool registered() const { return registered_; }

    StandInLogind logind;

  private:
    QDBusConnection bus_;
    bool registered_ = false;
};

}  // namespace

class PowerRequestLogindTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(!bus.isEmpty(), "run inside scripts/with-session-bus.sh");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus);
    }

    void anIdleAndSleepInhibitorHeldUntilReleased() {
        LogindOnTheBus bus;
        QVERIFY(bus.registered());
        QStringList failures;
        std::unique_ptr<PowerRequest> request =
            consolePowerRequest([&](const QString& reason) { failures << reason; });

        request->take();
        QTRY_COMPARE(bus.logind.inhibitors.size(), std::size_t{1});
        const QStringList arguments = bus.logind.inhibitors[0].arguments;
        QCOMPARE(arguments[0], QStringLiteral("idle:sleep"));
        QVERIFY(!arguments[1].isEmpty());
        QVERIFY(!arguments[2].isEmpty());
        QCOMPARE(arguments[3], QStringLiteral("block"));
        // Its answer arrives and is kept.
        QTest::qWait(100);
        QVERIFY(!bus.logind.ended(0));

        request->release();
        QTRY_VERIFY(bus.logind.ended(0));

        // Taken again: a new inhibitor, which ends with the request at the program's end.
        request->take();
        QTRY_COMPARE(bus.logind.inhibitors.size(), std::size_t{2});
        QTest::qWait(100);
        QVERIFY(!bus.logind.ended(1));
        request.reset();
        QTRY_VERIFY(bus.logind.ended(1));
        QCOMPARE(failures, QStringList());
    }

    void aReleaseBeforeTheAnswerEndsTheInhibitorItBrings() {
        LogindOnTheBus bus;
        QVERIFY(bus.registered());
        const std::unique_ptr<PowerRequest> request = consolePowerRequest([](const QString&) {});
        request->take();
        request->release();
        QTRY_COMPARE(bus.logind.inhibitors.size(), std::size_t{1});
        QTRY_VERIFY(bus.logind.ended(0));
    }

    void withoutLogindTheRefusalIsReported() {
        QStringList failures;
        const std::unique_ptr<PowerRequest> request =
            consolePowerRequest([&](const QString& reason) { failures << reason; });
        request->take();
        QTRY_COMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(QStringLiteral("ServiceUnknown")), qPrintable(failures[0]));
        request->release();
    }

    void theHeadlessRelayAsksForNone() {
        QVERIFY(headlessPowerRequest([](const QString&) {}) == nullptr);
    }
};

QTEST_GUILESS_MAIN(PowerRequestLogindTest)
#include "tst_power_request_logind.moc"
