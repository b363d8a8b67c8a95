#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/server_limits.h"
#include "net/socket_watch.h"
#include "support/loopback_connect.h"

using namespace orvo;
using namespace orvo::test;

namespace {

struct Recorder final : ConnectionEvents {
    int readableCount = 0;
    int writableCount = 0;
    int closeCount = 0;
    ConnectionId lastConnection = 0;
    std::function<void()> onReadable;
    std::function<void()> onClose;

    void readable(ConnectionId connection) override {
        ++readableCount;
        lastConnection = connection;
        if (onReadable) onReadable();
    }
    void writable(ConnectionId connection) override {
        ++writableCount;
        lastConnection = connection;
    }
    void closeReported(ConnectionId connection) override {
        ++closeCount;
        lastConnection = connection;
        if (onClose) onClose();
    }
};

// A connected loopback pair: the relay's side (accepted, as the transport gets it) and the
// terminal's side (a plain socket the test drives).
struct SocketPair {
    SocketHandle relay = kNoSocket;
    SocketHandle terminal = kNoSocket;

    SocketPair() = default;
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
    ~SocketPair() {
        if (relay != kNoSocket) closeSocket(relay);
        if (terminal != kNoSocket) closeSocket(terminal);
    }

    void sendFromTerminal(std::string_view bytes) const {
        QCOMPARE(sendGathered(terminal, &bytes, 1).bytes, bytes.size());
    }
    void resetTerminal() {
        resetAndClose(terminal);
        terminal = kNoSocket;
    }
};

}  // namespace

// The Windows socket watch on Qt's event loop under Wine as well as Windows: reports that need
// no repetition by the system, the peer's close reported while input is held back, and no report
// for a watch that is gone.
class SocketWatchWinTest : public QObject {
    Q_OBJECT

    SocketHandle listener_ = kNoSocket;

    std::unique_ptr<SocketPair> connectPair() {
        auto pair = std::make_unique<SocketPair>();
        pair->terminal = connectToLoopback(boundPort(listener_));
        if (pair->terminal == kNoSocket) return nullptr;
        const bool accepted = QTest::qWaitFor(
            [&] {
                pair->relay = acceptConnection(listener_, DeadPeerLimits{}).handle;
                return pair->relay != kNoSocket;
            },
            5000);
        return accepted ? std::move(pair) : nullptr;
    }

    // Waits until the earlier messages of the thread's queue have been handled: a report on a
    // second connection, caused after them, comes behind them.
    void drainReports() {
        const auto sentinel = connectPair();
        QVERIFY(sentinel);
        Recorder recorder;
        SocketWatch watch(sentinel->relay, 99, recorder);
        watch.watch(true, false);
        sentinel->sendFromTerminal("s");
        QTRY_COMPARE(recorder.readableCount, 1);
    }

  private slots:
    void initTestCase() {
        std::string error;
        listener_ = openListeningSocket(0, error);
        QVERIFY2(listener_ != kNoSocket, error.c_str());
    }

    void cleanupTestCase() { closeSocket(listener_); }

    // Each receive re-arms the report while input remains, without the socket selected anew:
    // a handler that takes one byte at a time gets all of them, and input after that too.
    void inputWhileWatched() {
        const auto pair = connectPair();
        QVERIFY(pair);
        Recorder recorder;
        SocketWatch watch(pair->relay, 7, recorder);
        watch.watch(true, false);
        QByteArray received;
        recorder.onReadable = [&] {
            char byte;
            if (receiveSome(pair->relay, &byte, 1).outcome == SocketOutcome::done) received += byte;
        };

        pair->sendFromTerminal("abc");
        QTRY_COMPARE(received, QByteArray("abc"));
        QCOMPARE(recorder.lastConnection, ConnectionId{7});
        pair->sendFromTerminal("d");
        QTRY_COMPARE(received, QByteArray("abcd"));
        QCOMPARE(recorder.writableCount, 0);
    }

    void closeReportedWhileNothingWatched_data() {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("inputWaiting");
        QTest::newRow("reset with input waiting") << true << true;
        QTest::newRow("reset") << true << false;
        QTest::newRow("end of stream") << false << false;
    }

    // Input held back must not hide the peer's end: the connection learns of it and closes.
    void closeReportedWhileNothingWatched() {
        QFETCH(bool, reset);
        QFETCH(bool, inputWaiting);
        const auto pair = connectPair();
        QVERIFY(pair);
        Recorder recorder;
        SocketWatch watch(pair->relay, 7, recorder);
        watch.watch(false, false);

        if (inputWaiting) {
            pair->sendFromTerminal("held back");
            QTest::qWait(50);
        }
        if (reset)
            pair->resetTerminal();
        else
            shutDownSending(pair->terminal);
        QTRY_COMPARE(recorder.closeCount, 1);
        QCOMPARE(recorder.lastConnection, ConnectionId{7});
        // Input and output room were there all along, but not watched.
        QCOMPARE(recorder.readableCount, 0);
        QCOMPARE(recorder.writableCount, 0);
    }

    // Room for output is reported once the peer takes what filled the socket.
    void outputRoomAfterWouldBlock() {
        const auto pair = connectPair();
        QVERIFY(pair);
        Recorder recorder;
        SocketWatch watch(pair->relay, 7, recorder);
        watch.watch(false, true);
        // Room at the start is reported too; only the report after the block counts here.
        QTRY_COMPARE(recorder.writableCount, 1);
        recorder.writableCount = 0;

        const std::string chunk(64 * 1024, 'x');
        const std::string_view piece = chunk;
        SocketResult sent;
        do {
            sent = sendGathered(pair->relay, &piece, 1);
        } while (sent.outcome == SocketOutcome::done);
        QCOMPARE(sent.outcome, SocketOutcome::wouldBlock);

        char buffer[64 * 1024];
        QTRY_VERIFY([&] {
            while (receiveSome(pair->terminal, buffer, sizeof buffer).outcome ==
                   SocketOutcome::done) {
            }
            return recorder.writableCount > 0;
        }());
        QCOMPARE(recorder.readableCount, 0);
    }

    // A handler that runs an event loop of its own (a message box, say) still gets reports.
    void reportDuringNestedLoop() {
        auto pair = connectPair();
        QVERIFY(pair);
        Recorder recorder;
        SocketWatch watch(pair->relay, 7, recorder);
        watch.watch(true, false);

        bool nestedRan = false;
        bool closedInside = false;
        recorder.onReadable = [&] {
            if (nestedRan) return;
            nestedRan = true;
            QEventLoop loop;
            recorder.onClose = [&] {
                closedInside = true;
                loop.quit();
            };
            QTimer::singleShot(0, &loop, [&] { pair->resetTerminal(); });
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
            recorder.onClose = nullptr;
        };
        pair->sendFromTerminal("x");
        QTRY_VERIFY(nestedRan);
        QVERIFY(closedInside);
    }

    // A handler may destroy its own watch; a report already posted for the socket then goes
    // nowhere.
    void noReportAfterTheWatchIsGone() {
        const auto pair = connectPair();
        QVERIFY(pair);
        Recorder recorder;
        auto watch = std::make_unique<SocketWatch>(pair->relay, 7, recorder);
        watch->watch(true, true);
        QTRY_COMPARE(recorder.writableCount, 1);
        recorder.onReadable = [&] { watch.reset(); };

        // Both reports are posted before the loop runs again.
        pair->sendFromTerminal("x");
        pair->resetTerminal();
        QThread::msleep(200);
        QTRY_VERIFY(!watch);
        drainReports();
        QCOMPARE(recorder.readableCount, 1);
        QCOMPARE(recorder.closeCount, 0);
    }
};

QTEST_GUILESS_MAIN(SocketWatchWinTest)
#include "tst_socket_watch_win.moc"
