#include <QTcpServer>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <vector>

#include "net/tcp_server.h"
#include "support/loopback_terminal.h"

using namespace orvo;
using namespace orvo::test;

namespace {

const QByteArray kGetMainPos = R"({"cmd":"get_main_pos"})";

// A port nothing listens on now, as a store's configured port would be.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

// Pause and run on the store's fixed port: the connections that stay open through the pause
// hold the port, and running again must still bind it and serve old and new terminals alike.
class ListenerRebindTest : public QObject {
    Q_OBJECT

  private slots:
    void runAfterPauseBindsWhileAcceptedConnectionsLive() {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        DiagnosticLog log(stderr);
        PClient clients;
        TcpServer server(log, clients, port);
        QVERIFY2(server.startTCPServer(), qPrintable(server.lastError()));
        QCOMPARE(server.serverPort(), port);

        // Each round leaves one more connection open across the pause, accepted by the listener
        // of the round before.
        std::vector<std::unique_ptr<LoopbackTerminal>> open;
        for (int round = 0; round < 2; ++round) {
            open.push_back(std::make_unique<LoopbackTerminal>(port));
            QVERIFY(open.back()->connected());
            open.back()->send(kGetMainPos);
            QVERIFY(open.back()->waitForFrames(1));

            server.stopTCPServer();
            QVERIFY2(server.startTCPServer(), qPrintable(server.lastError()));
            QCOMPARE(server.serverPort(), port);

            // The new listener takes new terminals; the bound port alone is not enough if
            // connections to it are refused.
            LoopbackTerminal newcomer(port);
            QVERIFY(newcomer.connected());
            newcomer.send(kGetMainPos);
            QVERIFY(newcomer.waitForFrames(1));
            for (auto& terminal : open) {
                const qsizetype before = terminal->rawFrames().size();
                terminal->send(kGetMainPos);
                QVERIFY(terminal->waitForFrames(before + 1));
            }
        }
    }
};

QTEST_MAIN(ListenerRebindTest)
#include "tst_listener_rebind.moc"
