/*
 * Replaces the program's operator new and delete to check that a warmed-up relay handles one more
 * message without taking a block from them. The operators count only while allocationsDuring runs
 * its callable, so the test's setup and Qt's own allocations stay out. Each row runs on a fresh
 * relay with the same six terminals and a seventh connection as sender; three sends warm it up and
 * the fourth is measured.
 */
#include <QtTest>
#include <atomic>
#include <cstdlib>
#include <new>

#include "server/relay_fixture.h"

using namespace orvo;
using namespace orvo::test;

namespace {

// Both atomics are constant-initialised, so operator new may use them even when static
// constructors of other files allocate before main.
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};

void* allocate(std::size_t size) noexcept {
    if (counting.load(std::memory_order_relaxed)) ++allocations;
    // malloc may return null for size 0, which the throwing operator new would take for a lack of
    // memory; one byte is asked for instead.
    return std::malloc(size == 0 ? 1 : size);
}

// Calls `work` and returns how many blocks operator new handed out meanwhile.
template <class Work>
std::size_t allocationsDuring(Work work) {
    // The counter is cleared before counting starts and read once it has stopped, so what QCOMPARE
    // allocates to compare the result is not included.
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations;
}

// Takes the relay's actions without keeping anything, so that every allocation counted is the
// relay's own.
class CountingActions : public RelayActions {
  public:
    void write(ConnectionId, std::string_view) override { ++writes; }
    // Shared and plain writes share one counter, so a row states how many writes are made
    // whichever way the relay sends the bytes.
    void writeShared(ConnectionId, const SharedBytes&) override { ++writes; }
    void close(ConnectionId) override { ++ends; }
    void destroy(ConnectionId) override { ++ends; }
    void log(std::string_view) override { ++lines; }
    void logEvent(const TechnicianEvent&) override { ++lines; }
    void stateChanged() override {}

    void clear() { writes = lines = ends = 0; }

    int writes = 0;
    int lines = 0;
    int ends = 0;
};

}  // namespace

// Every replaceable form but the aligned ones, which keep theirs: each block goes back through
// the same allocator it came from, also under the sanitizers.
void* operator new(std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array is counted once and a failure throws there.
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

// At a store's rate every order meets an idle relay: once its buffers and tables have grown to
// a message's size, handling one more costs the heap nothing, whichever rule relays it.
class LoneOrderAllocationsTest : public QObject {
    Q_OBJECT

  private slots:
    void aLoneMessageAllocatesNothing_data() {
        QTest::addColumn<QByteArray>("productCode");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("lines");
        // The 200 bytes of padding exceed what a std::string holds without the heap, so a copy
        // into a new string would be counted.
        const QByteArray order =
            "{\"cmd\":\"place_order\",\"from_product_code\":\"order_tab\","
            "\"from_device_id\":\"T1\",\"to_product_code\":\"main_pos\","
            "\"order\":{\"pad\":\"" +
            QByteArray(200, 'x') + "\"}}^EOM^";
        QTest::newRow("place_order to the main POS, a line each")
            << QByteArray("order_tab") << order << 2 << 2;
        QTest::newRow("lock_table to the order tablets, a line after")
            << QByteArray("main_pos")
            << QByteArray(
                   "{\"cmd\":\"lock_table\",\"from_product_code\":\"main_pos\","
                   "\"from_device_id\":\"M1\",\"table\":\"7\"}^EOM^")
            << 2 << 1;
        QTest::newRow("get_status, the frame quoted in a line before")
            << QByteArray("main_pos")
            << QByteArray(
                   "{\"cmd\":\"get_status\",\"from_product_code\":\"main_pos\","
                   "\"from_device_id\":\"M1\",\"to_product_code\":\"order_pos\"}^EOM^")
            << 1 << 1;
        QTest::newRow("number_order, lists merged by registration, back to the sender too")
            << QByteArray("main_pos")
            << QByteArray(
                   "{\"cmd\":\"number_order\",\"from_product_code\":\"main_pos\","
                   "\"from_device_id\":\"M1\",\"number\":\"12\"}^EOM^")
            << 4 << 0;
        QTest::newRow("place_order for a mini POS that is not there")
            << QByteArray("order_tab")
            << QByteArray(
                   "{\"cmd\":\"place_order\",\"from_product_code\":\"order_tab\","
                   "\"from_device_id\":\"T1\",\"to_product_code\":\"mini_pos\"}^EOM^")
            << 0 << 0;
        QTest::newRow("a command no rule knows")
            << QByteArray("order_tab")
            << QByteArray("{\"cmd\":\"pass_msg\",\"from_product_code\":\"order_tab\"}^EOM^") << 0
            << 0;
    }

    void aLoneMessageAllocatesNothing() {
        QFETCH(QByteArray, productCode);
        QFETCH(QByteArray, message);
        QFETCH(int, writes);
        QFETCH(int, lines);
        BasicRelayFixture<CountingActions> fixture;
        // The write counts of the rows follow from these terminals: place_order to main_pos
        // reaches M1 and M2, so 2; lock_table reaches T1 and T2, so 2; get_status to order_pos
        // reaches P1, so 1.
        fixture.registered("main_pos", "M1");
        fixture.registered("main_pos", "M2");
        fixture.registered("order_tab", "T1");
        fixture.registered("order_tab", "T2");
        fixture.registered("order_pos", "P1");
        fixture.registered("order_number_display", "S1");
        const ConnectionId sender =
            fixture.registered(std::string_view(productCode), "sender", "192.168.0.20");
        const std::string_view bytes(message.constData(), std::size_t(message.size()));
        // Warm-up uses the very bytes that are measured, so the fourth send needs no more room
        // than the relay has already reached.
        for (int warmUp = 0; warmUp < 3; ++warmUp) fixture.send(sender, bytes);
        fixture.actions.clear();

        QCOMPARE(allocationsDuring([&] { fixture.send(sender, bytes); }), std::size_t{0});
        // A relay that dropped an order would allocate nothing either; the counts show what really
        // became of the message.
        QCOMPARE(fixture.actions.writes, writes);
        QCOMPARE(fixture.actions.lines, lines);
        QCOMPARE(fixture.actions.ends, 0);
    }
};

QTEST_APPLESS_MAIN(LoneOrderAllocationsTest)
#include "tst_lone_order_allocations.moc"
