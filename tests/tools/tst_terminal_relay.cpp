#include <QJsonArray>
#include <QTest>

#include "support/relay_process.h"
#include "terminal_process.h"

namespace {

QStringList at(const RelayProcess& relay, QStringList arguments) {
    return QStringList{"--port", QString::number(relay.port())} + arguments;
}

}  // namespace

class TerminalRelayTest : public QObject {
    Q_OBJECT

  private slots:
    void placeOrderFromTabletReachesMainPos() {
        RelayProcess relay;
        QVERIFY(relay.isRunning());
        TerminalProcess mainPos(at(relay, {"--product", "main_pos", "--device", "P1", "listen"}));
        QCOMPARE(mainPos.waitForMessage("ack_register_client").value("status").toInt(), 200);

        const TerminalRun tablet = runTerminal(
            at(relay, {"--product", "order_tab", "--device", "T1", "--wait", "0.3", "send",
                       R"({"cmd":"place_order","to_product_code":"main_pos",)"
                       R"("order":{"table":"7","items":[{"name":"비빔밥","qty":2}]}})"}));
        QCOMPARE(tablet.exitCode, 0);
        // The tablet itself only hears its registration acknowledged.
        QCOMPARE(tablet.messages.size(), 1);
        QCOMPARE(tablet.messages[0].value("cmd").toString(), "ack_register_client");
        QCOMPARE(tablet.messages[0].value("to_device_id").toString(), "T1");

        const QJsonObject order = mainPos.waitForMessage("place_order");
        QCOMPARE(order.value("from_product_code").toString(), "order_tab");
        QCOMPARE(order.value("from_device_id").toString(), "T1");
        QCOMPARE(order.value("message_id").toString().size(), 16);
        QVERIFY(!order.value("message_dt").toString().isEmpty());
        QCOMPARE(order.value("order")["items"][0]["name"].toString(), "비빔밥");
        QCOMPARE(order.size(), 7);

        mainPos.interrupt();
        QCOMPARE(mainPos.waitForExit(), 0);
    }

    void getMainPosIsAnswered_data() {
        QTest::addColumn<bool>("mainPosListening");
        QTest::addColumn<int>("status");
        QTest::newRow("main POS registered") << true << 200;
        QTest::newRow("no main POS") << false << 300;
    }
    void getMainPosIsAnswered() {
        QFETCH(bool, mainPosListening);
        QFETCH(int, status);
        RelayProcess relay;
        QVERIFY(relay.isRunning());
        std::unique_ptr<TerminalProcess> mainPos;
        if (mainPosListening) {
            mainPos = std::make_unique<TerminalProcess>(
                at(relay, {"--product", "main_pos", "--device", "P1", "listen"}));
            QVERIFY(!mainPos->waitForMessage("ack_register_client").isEmpty());
        }

        const TerminalRun asker =
            runTerminal(at(relay, {"--product", "order_tab", "--device", "T1", "--wait", "0.5",
                                   "send", R"({"cmd":"get_main_pos","message_id":"q-1"})"}));
        QCOMPARE(asker.exitCode, 0);
        QCOMPARE(asker.messages.size(), 2);
        const QJsonObject reply = asker.messages[1];
        QCOMPARE(reply.value("cmd").toString(), "ack_get_main_pos");
        QCOMPARE(reply.value("message_id").toString(), "q-1");
        QCOMPARE(reply.value("to_product_code").toString(), "order_tab");
        QCOMPARE(reply.value("status").toInt(), status);
    }

    void rawGarbageLeavesTheServerAnswering() {
        RelayProcess relay;
        QVERIFY(relay.isRunning());
        // Not JSON, an array, a split terminator and an unfinished message; between them one
        // request, sent without registering.
        const TerminalRun broken = runTerminal(
            at(relay, {"--raw", "--wait", "0.5", "send",
                       "garbage^EOM^[1,2]^EOM^ {\"cmd\":\"get_main_pos\",\"message_id\":\"r\"}"
                       "^EOM^{\"cmd\":\"get_main_pos\"}^EO"}));
        QCOMPARE(broken.exitCode, 0);
        QCOMPARE(broken.messages.size(), 1);
        QCOMPARE(broken.messages[0].value("message_id").toString(), "r");
        // Nothing registered it, so the reply is addressed to nobody in particular.
        QVERIFY(broken.messages[0].value("to_product_code").isNull());

        const TerminalRun healthy =
            runTerminal(at(relay, {"--product", "order_pos", "--device", "O1", "--wait", "0.5",
                                   "send", R"({"cmd":"get_client_list"})"}));
        QCOMPARE(healthy.exitCode, 0);
        QCOMPARE(healthy.messages.size(), 2);
        const QJsonArray clients = healthy.messages[1].value("clients").toArray();
        QCOMPARE(clients.size(), 1);
        QCOMPARE(clients[0]["device_id"].toString(), "O1");
        QVERIFY(relay.isRunning());
    }

    void listenEndsWhenTheServerCloses() {
        RelayProcess relay;
        QVERIFY(relay.isRunning());
        TerminalProcess listener(at(relay, {"--product", "order_tab", "--device", "T1", "listen"}));
        QVERIFY(!listener.waitForMessage("ack_register_client").isEmpty());
        relay.stop();
        QCOMPARE(listener.waitForExit(), 0);
        QVERIFY(listener.errorOutput().contains("closed the connection"));
    }

    void heartbeatsArePrintedUnlessQuiet() {
        RelayProcess relay;
        QVERIFY(relay.isRunning());
        TerminalProcess loud(at(relay, {"--product", "order_tab", "--device", "T1", "listen"}));
        TerminalProcess quiet(
            at(relay, {"--product", "order_tab", "--device", "T2", "--quiet-heartbeat", "listen"}));
        QVERIFY(!quiet.waitForMessage("ack_register_client").isEmpty());
        // The server beats every 10 s.
        QVERIFY(!loud.waitForMessage("heartbeat", 12000).isEmpty());
        QTest::qWait(300);
        const QList<QJsonObject> quietMessages = quiet.messages();
        QCOMPARE(quietMessages.size(), 1);
        QCOMPARE(quietMessages[0].value("cmd").toString(), "ack_register_client");
    }

    void failuresGiveOneLineAndAnExitCode_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("nobody listening")
            << QStringList{"--port", "1", "--product", "order_tab", "--device", "T1", "listen"} << 1
            << "cannot connect to 127.0.0.1:1";
        QTest::newRow("invalid JSON") << QStringList{"--port",   "1",  "--product", "order_tab",
                                                     "--device", "T1", "send",      "{\"cmd\":"}
                                      << 2 << "invalid JSON";
        QTest::newRow("bad argument")
            << QStringList{"--product", "order_tab", "listen"} << 2 << "--device";
    }
    void failuresGiveOneLineAndAnExitCode() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const TerminalRun run = runTerminal(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(run.messages.isEmpty());
        QCOMPARE(run.errorOutput.count('\n'), 1);
        QVERIFY2(run.errorOutput.contains(says.toUtf8()), run.errorOutput.constData());
    }
};

QTEST_GUILESS_MAIN(TerminalRelayTest)
#include "tst_terminal_relay.moc"
