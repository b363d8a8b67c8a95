#include <QtTest>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "server/client_registry.h"
#include "server/date_time.h"
#include "server/message_id.h"
#include "server/product_codes.h"

using namespace orvo;

class ClientRegistryTest : public QObject {
    Q_OBJECT

    static Client client(const char* productCode, const char* deviceId) {
        return Client{productCode, deviceId, std::chrono::system_clock::time_point{}};
    }

  private slots:
    void countsAndCopiesPerProductCode() {
        PClient registry;
        registry.addClient(1, client("order_tab", "A"));
        registry.addClient(2, client("main_pos", "M"));
        registry.addClient(3, client("order_tab", "B"));
        QCOMPARE(registry.getClientCount("order_tab"), std::size_t{2});
        QCOMPARE(registry.getClientCount("order_server"), std::size_t{0});
        QCOMPARE(registry.getClientCount("nobody"), std::size_t{0});
        auto copy = registry.getClientMap("order_tab");
        QCOMPARE(copy.size(), std::size_t{2});
        QCOMPARE(copy[0].first, ConnectionId{1});
        QCOMPARE(copy[1].second.deviceId, std::string("B"));
        registry.removeClient(1);
        QCOMPARE(copy.size(), std::size_t{2});  // a copy does not follow the registry
        QCOMPARE(registry.getClientCount("order_tab"), std::size_t{1});
    }

    void registeringAgainMovesBetweenCodesAndKeepsItsPlace() {
        PClient registry;
        registry.addClient(1, client("order_tab", "A"));
        registry.addClient(2, client("order_tab", "B"));
        registry.addClient(1, client("order_pos", "A"));
        QCOMPARE(registry.getClientCount("order_tab"), std::size_t{1});
        QCOMPARE(registry.getClientCount("order_pos"), std::size_t{1});
        QCOMPARE(registry.all().begin()->second->connection, ConnectionId{1});
        QCOMPARE(registry.withDeviceId("A")->size(), std::size_t{1});
    }

    // The code it moves to has later registrations already: it goes before them, and leaving
    // from the middle keeps the others in order.
    void registeringAgainTakesItsOldPlaceAmongLaterEntries() {
        PClient registry;
        registry.addClient(1, client("order_tab", "A"));
        registry.addClient(2, client("order_pos", "B"));
        registry.addClient(3, client("order_pos", "C"));
        registry.addClient(1, client("order_pos", "C"));
        const auto connectionsOf = [](const OrderIndex* index) {
            std::vector<ConnectionId> connections;
            for (const auto& [order, entry] : *index) connections.push_back(entry->connection);
            return connections;
        };
        QCOMPARE(connectionsOf(registry.withProductCode("order_pos")),
                 (std::vector<ConnectionId>{1, 2, 3}));
        QCOMPARE(connectionsOf(registry.withDeviceId("C")), (std::vector<ConnectionId>{1, 3}));
        registry.removeClient(2);
        QCOMPARE(connectionsOf(&registry.all()), (std::vector<ConnectionId>{1, 3}));
        QCOMPARE(connectionsOf(registry.withProductCode("order_pos")),
                 (std::vector<ConnectionId>{1, 3}));
        QVERIFY(registry.withDeviceId("B") == nullptr);
    }

    void listenersHearEveryChangeMadeThroughTheOperations() {
        PClient registry;
        int heard = 0;
        const auto id = registry.addListener([&] { ++heard; });
        registry.addClient(1, client("order_tab", "A"));
        registry.removeClient(7);  // nothing to remove, still told
        registry.removeClientSilently(1);
        registry.clearSilently();
        QCOMPARE(heard, 2);
        registry.removeListener(id);
        registry.addClient(1, client("order_tab", "A"));
        QCOMPARE(heard, 2);
    }

    // The served codes are indexed apart from any other code; a code that only resembles one
    // must never reach its terminals.
    void everyCodeFindsOnlyItsOwnTerminals() {
        PClient registry;
        const char* codes[] = {"main_pos",
                               "order_pos",
                               "mini_pos",
                               "order_tab",
                               "order_kiosk",
                               "order_number_tab",
                               "order_number_display",
                               "order_server",
                               "main_pot",
                               "mini_pas",
                               "order_pas",
                               "order_tap",
                               "order_kiosks",
                               "MAIN_POS"};
        ConnectionId next = 1;
        for (const char* code : codes) registry.addClient(next++, client(code, code));
        for (const char* code : codes) {
            const OrderIndex* found = registry.withProductCode(code);
            QVERIFY2(found != nullptr && found->size() == 1, code);
            QCOMPARE(found->begin()->second->client.productCode, std::string(code));
        }
        QVERIFY(registry.withProductCode("main_po") == nullptr);
        QVERIFY(registry.withProductCode("") == nullptr);
        registry.removeClient(1);
        registry.removeClient(8);
        QVERIFY(registry.withProductCode("main_pos") == nullptr);
        QVERIFY(registry.withProductCode("order_server") == nullptr);
        QCOMPARE(registry.getClientCount("main_pot"), std::size_t{1});
        registry.clearSilently();
        QCOMPARE(registry.getClientCount("order_tab"), std::size_t{0});
        QCOMPARE(registry.getClientCount("order_tap"), std::size_t{0});
    }

    void productNames_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("main_pos") << "main_pos"
                                  << "메인포스";
        QTest::newRow("order_pos") << "order_pos"
                                   << "오더포스";
        QTest::newRow("mini_pos") << "mini_pos"
                                  << "미니포스";
        QTest::newRow("order_tab") << "order_tab"
                                   << "오더탭";
        QTest::newRow("order_kiosk") << "order_kiosk"
                                     << "키오스크";
        QTest::newRow("order_number_tab") << "order_number_tab"
                                          << "KDS";
        QTest::newRow("order_number_display") << "order_number_display"
                                              << "DID";
        QTest::newRow("capitals") << "MAIN_POS"
                                  << "";
        QTest::newRow("the server") << "order_server"
                                    << "";
    }

    void productNames() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        const std::string text = code.toStdString();
        QCOMPARE(
            QString::fromUtf8(getProductName(text).data(), qsizetype(getProductName(text).size())),
            name);
    }

    void dateTimeStamps() {
        qputenv("TZ", "UTC");
#ifdef _WIN32
        _tzset();
#else
        tzset();
#endif
        using namespace std::chrono;
        const auto day = sys_days{year{2024} / March / 5};
        QCOMPARE(formatDateTime(day + 9h + 5min + 2s), std::string("2024-03-05 09:05:02"));
        QCOMPARE(formatDateTime(day), std::string("2024-03-05 00:00:00"));
        QCOMPARE(formatDateTime(day - 1s), std::string("2024-03-04 23:59:59"));
    }

    void messageIdsAreSixteenCharactersOfTheAlphabet() {
        const QRegularExpression shape("^[A-Za-z0-9_-]{16}$");
        std::set<std::string> seen;
        std::map<char, int> counts;
        for (int i = 0; i < 4000; ++i) {
            const std::string id = generateMessageId();
            QVERIFY(shape.match(QString::fromStdString(id)).hasMatch());
            seen.insert(id);
            for (char c : id) ++counts[c];
        }
        QCOMPARE(seen.size(), std::size_t{4000});
        // 64000 characters over 64 symbols: every symbol appears, none grossly favoured.
        QCOMPARE(counts.size(), std::size_t{64});
        for (const auto& [c, n] : counts) QVERIFY2(n > 700 && n < 1300, &c);
    }
};

QTEST_APPLESS_MAIN(ClientRegistryTest)
#include "tst_client_registry.moc"
