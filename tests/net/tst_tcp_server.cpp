#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <QtTest>
#include <memory>

#include "net/tcp_server.h"
#include "support/loopback_terminal.h"

using namespace orvo;
using namespace orvo::test;

namespace {

const QByteArray kPlaceOrder =
    R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"main_pos"})";

}  // namespace

class TcpServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DiagnosticLog> log_;
    std::unique_ptr<PClient> clients_;
    std::unique_ptr<TcpServer> server_;

    quint16 port() const { return server_->serverPort(); }

    bool waitForCount(std::string_view productCode, std::size_t count) {
        return QTest::qWaitFor([&] { return clients_->getClientCount(productCode) == count; },
                               5000);
    }

  private slots:
    void init() {
        log_ = std::make_unique<DiagnosticLog>(stderr);
        clients_ = std::make_unique<PClient>();
        server_ = std::make_unique<TcpServer>(*log_, *clients_, 0);
        QVERIFY(server_->startTCPServer());
        QVERIFY(server_->relay().serverStatus() == ServerStatus::on);
    }

    void cleanup() {
        server_.reset();
        clients_.reset();
        log_.reset();
    }

    void relaysBetweenTerminals() {
        LoopbackTerminal mainPos(port());
        LoopbackTerminal tablet(port());
        mainPos.registerAs("main_pos", "M1");
        QVERIFY(mainPos.waitForFrames(1));
        tablet.registerAs("order_tab", "T1");
        QVERIFY(tablet.waitForFrames(1));
        tablet.sendRaw(kPlaceOrder + "^EOM^" + R"({"cmd":"get_main_pos"})" + "^EO");
        QVERIFY(mainPos.waitForFrames(2));
        QCOMPARE(mainPos.rawFrames()[1], kPlaceOrder);
        tablet.sendRaw("M^");
        QVERIFY(tablet.waitForFrames(2));
        QVERIFY(tablet.rawFrames()[1].contains("\"status\":200"));
    }

    void endOfARegisteredTerminal() {
        QSignalSpy changes(server_.get(), &TcpServer::serverStateChanged);
        LoopbackTerminal mainPos(port());
        LoopbackTerminal tablet(port());
        tablet.registerAs("order_tab", "T1");
        QVERIFY(tablet.waitForFrames(1));
        mainPos.registerAs("main_pos", "M1");
        QVERIFY(tablet.waitForFrames(2));  // the main POS announcement
        mainPos.socket().disconnectFromHost();
        QVERIFY(tablet.waitForFrames(3));
        QVERIFY(tablet.rawFrames()[2].contains("\"status\":300"));
        QCOMPARE(clients_->getClientCount("main_pos"), std::size_t{0});
        QCOMPARE(server_->relay().trafficLog().entries().front().fromDeviceId,
                 std::optional<std::string>("M1"));
        QVERIFY(changes.count() > 0);
    }

    void stopClosesRegisteredAndKeepsServingTheRest() {
        LoopbackTerminal tablet(port());
        LoopbackTerminal unregistered(port());
        tablet.registerAs("order_tab", "T1");
        QVERIFY(tablet.waitForFrames(1));
        server_->stopTCPServer();
        QVERIFY(server_->relay().serverStatus() == ServerStatus::off);
        QVERIFY(tablet.waitForDisconnect());
        QCOMPARE(clients_->size(), std::size_t{0});
        unregistered.sendRaw(R"({"cmd":"get_main_pos"})"
                             "^EOM^");
        QVERIFY(unregistered.waitForFrames(1));
        QCOMPARE(server_->relay().trafficLog().size(), std::size_t{0});
        LoopbackTerminal refused(port());
        QVERIFY(!refused.connected() || refused.waitForDisconnect());

        QVERIFY(server_->startTCPServer());
        LoopbackTerminal again(server_->serverPort());
        again.registerAs("order_tab", "T1");
        QVERIFY(again.waitForFrames(1));
    }

    void bindFailureLeavesTheStatusOff() {
        DiagnosticLog log;
        PClient clients;
        TcpServer second(log, clients, port());
        QVERIFY(!second.startTCPServer());
        QVERIFY(second.relay().serverStatus() == ServerStatus::off);
        QVERIFY(second.lastError().contains(QString::number(port())));
    }

    void terminalThatNeverReadsIsCutOff() {
        LoopbackTerminal stalled(port());
        stalled.socket().setReadBufferSize(1);
        stalled.registerAs("order_number_display", "S1");
        LoopbackTerminal reader(port());
        reader.registerAs("order_number_display", "S2");
        LoopbackTerminal sender(port());
        QVERIFY(waitForCount("order_number_display", 2));
        const QByteArray large =
            "{\"cmd\":\"number_order\",\"pad\":\"" + QByteArray(4 << 20, 'x') + "\"}^EOM^";
        QObject::disconnect(&stalled.socket(), nullptr, nullptr, nullptr);
        for (int i = 0; i < 24 && clients_->getClientCount("order_number_display") == 2; ++i) {
            sender.sendRaw(large);
            QTest::qWait(20);
        }
        // 64 MiB must pass through the relay first: several seconds under the sanitizers.
        QVERIFY(QTest::qWaitFor(
            [&] { return clients_->getClientCount("order_number_display") == 1; }, 30000));
        QCOMPARE(server_->relay().trafficLog().entries().front().fromDeviceId,
                 std::optional<std::string>("S1"));
        // The terminal that reads got every message.
        QVERIFY(reader.waitForFrames(2, 20000));
    }

    void heartbeatTick() {
        LoopbackTerminal tablet(port());
        LoopbackTerminal unregistered(port());
        tablet.registerAs("order_tab", "T1");
        QVERIFY(tablet.waitForFrames(1));
        server_->startTimer();
        QVERIFY(tablet.waitForFrames(2, TcpServer::kHeartbeatPeriodMs + 3000));
        QCOMPARE(tablet.rawFrames()[1], QByteArray(R"({"cmd":"heartbeat"})"));
        QVERIFY(unregistered.received().isEmpty());
    }

    void thousandsOfConnectionsAtOnce() {
#ifndef _WIN32
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur < 11000)
            QSKIP("the open-file limit is too low for 5000 connections here");
#endif
        std::vector<std::unique_ptr<QTcpSocket>> terminals;
        for (int i = 0; i < 5000; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, port());
            terminals.push_back(std::move(socket));
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::ranges::all_of(terminals, [](const auto& socket) {
                    return socket->state() == QAbstractSocket::ConnectedState;
                });
            },
            30000));
        for (int i = 0; i < 5000; ++i) {
            terminals[i]->write(
                "{\"cmd\":\"register_client\",\"from_product_code\":\"order_tab\",\"from_device_"
                "id\":\"T" +
                QByteArray::number(i) + "\"}^EOM^");
        }
        QVERIFY(
            QTest::qWaitFor([&] { return clients_->getClientCount("order_tab") == 5000; }, 30000));
    }
};

QTEST_MAIN(TcpServerTest)
#include "tst_tcp_server.moc"
