/*
 * Runs the built server as a separate process and checks it from outside, through loopback
 * sockets, its standard error, its exit status and its log file. A fresh server is started before
 * each test and its port recorded, and it is released afterwards. Most tests connect terminals and
 * wait for a reply before the next step, because separate connections have no order between them
 * otherwise. Start-up failures and the command line are checked with further processes started
 * directly.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "support/graceful_stop.h"
#include "support/loopback_terminal.h"
#include "support/relay_process.h"
#include "support/wire_terminal.h"

using namespace orvo::test;

// The headless program as other tools use it: build/orvo-server --headless --port N.
class HeadlessProgramTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayProcess> server_;
    // Belongs to the server made in init; a test that replaces server_ must ask the new one for
    // its port.
    quint16 port_ = 0;

    bool waitForLine(const QByteArray& text) { return server_->waitForDiagnostic(text); }

  private slots:
    void init() {
        // Diagnostics are kept because the tests search them. If a check in init fails, Qt Test
        // skips the test function.
        server_ = std::make_unique<RelayProcess>(RelayProcess::Diagnostics::keep);
        QVERIFY(server_->isRunning());
        port_ = server_->port();
    }

    void cleanup() { server_.reset(); }

    void linesAreWrittenWhenTheirEventEnds() {
        LoopbackTerminal mainPos(port_);
        LoopbackTerminal tablet(port_);
        mainPos.registerAs("main_pos", "M1");
        // The reply shows that main_pos is registered before the tablet sends an order addressed
        // to it.
        QVERIFY(mainPos.waitForFrames(1));
        tablet.registerAs("order_tab", "T1");
        QVERIFY(tablet.waitForFrames(1));
        // The tablet's local port is the peer port the server sees. The closing newline makes the
        // whole number match: 5123 is not found in a line ending in 51234.
        const QByteArray peer =
            "새 연결 127.0.0.1:" + QByteArray::number(tablet.socket().localPort()) + "\n";
        QVERIFY(waitForLine(peer));
        // Both messages go out in one write, so the server has to split them at ^EOM^. The tablet
        // stays connected during the waits below, so the lines cannot depend on its leaving.
        tablet.sendRaw(
            R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"main_pos"})"
            "^EOM^"
            R"({"cmd":"lock_table","from_product_code":"order_tab"})"
            "^EOM^");
        QVERIFY(waitForLine("place_order: order_tab - main_pos\n"));
        QVERIFY(waitForLine("테이블 상태 업데이트\n"));
    }

    void badInputCostsNobodyAMessage() {
        LoopbackTerminal mainPos(port_);
        mainPos.registerAs("main_pos", "M1");
        QVERIFY(mainPos.waitForFrames(1));
        LoopbackTerminal attacker(port_);
        QByteArray garbage;
        // The multiplier is odd, so every run of 256 bytes holds each byte value once: 0, 239, 222
        // and so on, 16 runs in all.
        for (int i = 0; i < 4096; ++i) garbage += char(i * 7919 % 256);
        // Keeps the garbage a single frame whatever bytes the formula yields.
        garbage.replace("^EOM^", "");
        attacker.sendRaw(garbage + "^EOM^");
        // C3 opens a two-byte UTF-8 sequence that 28 cannot continue, and FF occurs nowhere in
        // UTF-8.
        attacker.sendRaw("\xC3\x28\xFF^EOM^");
        // The brackets balance, so only the nesting depth of 100000 is unusual.
        attacker.sendRaw(QByteArray(100000, '[') + QByteArray(100000, ']') + "^EOM^");
        attacker.sendRaw(R"({"cmd":"get_main_pos","status":123456789012345678901234567890})"
                         "^EOM^");
        // A frame of blanks, a byte order mark and a line break, then an empty frame; neither may
        // be answered.
        attacker.sendRaw(" \xC2\xA0\xEF\xBB\xBF\r\n^EOM^^EOM^");
        // Framing knows nothing of JSON strings: the inner ^EOM^ cuts this into an unfinished
        // object and the rest, "}, and neither part is JSON.
        attacker.sendRaw(R"({"cmd":"get_main_pos","message_id":"a^EOM^"})"
                         "^EOM^");
        const QByteArray largeOrder =
            "{\"cmd\":\"place_order\",\"from_product_code\":\"order_tab\",\"to_product_code\":"
            "\"main_pos\",\"order\":\"" +
            QByteArray(8 << 20, 'x') + "\"}";
        attacker.sendRaw(largeOrder + "^EOM^");
        attacker.sendRaw(R"({"cmd":"get_main_pos","message_id":"last"})"
                         "^EOM^");
        // Answered: the request with a "status" beyond 64 bits (still an integer) and the last one.
        QVERIFY(attacker.waitForFrames(2, 20000));
        // The last request is the last frame sent, so a count of exactly two means that nothing
        // before it was answered except the "status" request.
        QCOMPARE(attacker.rawFrames().size(), 2);
        QVERIFY(attacker.rawFrames().last().contains(R"("message_id":"last")"));
        QVERIFY(mainPos.waitForFrames(2, 20000));
        // Frame 0 is the reply to the registration; the order of over 8 MiB must arrive byte for
        // byte.
        QCOMPARE(mainPos.rawFrames()[1], largeOrder);
        QVERIFY(server_->isRunning());
    }

    void terminationSignalEndsWithExitZero() {
        LoopbackTerminal tablet(port_);
        tablet.registerAs("order_tab", "T1");
        QVERIFY(tablet.waitForFrames(1));
        QVERIFY(server_->stop());
    }

    void aStopRequestDeliversWhatIsQueuedThenEndsInOrder() {
        std::vector<std::unique_ptr<WireTerminal>> displays;
        for (int i = 0; i < 4; ++i) {
            displays.push_back(std::make_unique<WireTerminal>(port_));
            // The ids D0 to D3 differ because a second terminal with the same product code and
            // device id is refused.
            displays.back()->registerAs("order_number_display", QString("D%1").arg(i));
            QVERIFY(displays.back()->waitForFrames(1));
            displays.back()->pauseReading();
        }
        // Neither registers nor sends, yet its connection must be ended in order too.
        WireTerminal idle(port_);
        LoopbackTerminal sender(port_);
        // Twice what the system's buffers of a display take: most of it waits in the server.
        constexpr int kFrames = 2000;
        // Each frame is a little over 4096 bytes, so 2000 of them make more than 8 MB for each
        // display.
        QByteArray burst;
        for (int i = 0; i < kFrames; ++i)
            burst += "{\"cmd\":\"number_order\",\"n\":" + QByteArray::number(i) + ",\"pad\":\"" +
                     QByteArray(4096, 'x') + "\"}^EOM^";
        sender.sendRaw(burst);
        // Answered once every frame before it has been relayed.
        sender.send(R"({"cmd":"get_main_pos"})");
        QVERIFY(sender.waitForFrames(1, 20000));
        // The stop is requested while the displays are still paused, so what is queued has to be
        // delivered during the shutdown.
        requestGracefulStop(server_->process());
        // All displays resume before the first is waited for; otherwise the others would stay
        // unread meanwhile and hold up the server.
        for (auto& display : displays) display->resumeReading();
        for (auto& display : displays) {
            QVERIFY(display->waitForEnd(10000));
            QCOMPARE(display->end(), WireTerminal::End::inOrder);
            // The registration reply plus the burst, 2001 frames. The 1999 below is kFrames - 1
            // and must change with it.
            QCOMPARE(display->frameCount(), 1 + kFrames);
            QVERIFY(display->rawFrames().last().startsWith(R"({"cmd":"number_order","n":1999,)"));
        }
        QVERIFY(idle.waitForEnd());
        QCOMPARE(idle.end(), WireTerminal::End::inOrder);
        // The sockets may end before the process does, and its exit status means nothing until it
        // has ended.
        QVERIFY(QTest::qWaitFor([&] { return !server_->isRunning(); }, 5000));
        QCOMPARE(server_->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server_->process().exitCode(), 0);
        const QByteArray lines = server_->diagnostics();
        QVERIFY2(!lines.contains("마감 시간 초과") && !lines.contains("보내지 못한 출력"),
                 lines.right(400).constData());
    }

    void portInUseFailsWithOneLine() {
        QProcess second;
        second.start(ORVO_SERVER_PATH, {"--headless", "--port", QString::number(port_)});
        QVERIFY(second.waitForFinished(5000));
        QVERIFY(second.exitCode() != 0);
        // Without trimmed() the final newline would add an empty item. Empty output also splits
        // into one item, so the port check below is what rules out silence.
        const QList<QByteArray> lines = second.readAllStandardError().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains(QByteArray::number(port_)));
    }

    void logFileHoldsTheSameLinesAsStandardError() {
        QTemporaryDir dir;
        // Spaces and Korean in the path reach the program unchanged, whatever the system's
        // code page.
        const QString path = dir.filePath(QStringLiteral("매장 로그/relay 로그.log"));
        // The new server starts before the assignment destroys the old one, and port_ still names
        // the old one. The test does not make the folder in the path; the program has to.
        server_ = std::make_unique<RelayProcess>(
            RelayProcess::Diagnostics::keep,
            RelayProcess::Options{.extraArguments = {"--log-file", path}});
        QVERIFY(server_->isRunning());
        LoopbackTerminal tablet(server_->port());
        tablet.registerAs("order_tab", "T1");
        QVERIFY(tablet.waitForFrames(1));
        QVERIFY(waitForLine("새 연결 127.0.0.1:"));
        // Both copies are compared only after the program has ended, when no more lines can be
        // added to either.
        QVERIFY(server_->stop());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), server_->diagnostics());
    }

    void commandLine() {
        QProcess help;
        help.start(ORVO_SERVER_PATH, {"--help"});
        QVERIFY(help.waitForFinished(5000));
        QCOMPARE(help.exitCode(), 0);
        QVERIFY(help.readAllStandardOutput().contains("--headless"));
        QProcess wrong;
        // 70000 lies above 65535, the highest TCP port.
        wrong.start(ORVO_SERVER_PATH, {"--headless", "--port", "70000"});
        QVERIFY(wrong.waitForFinished(5000));
        QVERIFY(wrong.exitCode() != 0);
        QVERIFY(wrong.readAllStandardError().contains("--port"));
    }
};

QTEST_MAIN(HeadlessProgramTest)
#include "tst_headless_program.moc"
