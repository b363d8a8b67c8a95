// Framing, parsing and the rule walk of the relay core, without sockets: 256-byte place_order
// messages from an order tablet to the main POS, four terminals registered.
#include <benchmark/benchmark.h>

#include <string>

#include "server/relay_server.h"

namespace {

class CountingActions : public orvo::RelayActions {
  public:
    void write(orvo::ConnectionId, std::string_view bytes) override { written += bytes.size(); }
    void writeShared(orvo::ConnectionId, const orvo::SharedBytes& bytes) override {
        written += bytes->size();
    }
    void close(orvo::ConnectionId) override {}
    void destroy(orvo::ConnectionId) override {}
    // Lines are composed as in production; only the output is left out.
    void log(std::string_view line) override { logged += line.size(); }
    void logEvent(const orvo::TechnicianEvent& event) override { log(event.line); }
    void stateChanged() override {}

    std::size_t written = 0;
    std::size_t logged = 0;
};

std::string placeOrderOf256Bytes() {
    std::string message =
        R"({"cmd":"place_order","message_id":"Xa81-kd93LmQ_0zT","from_product_code":"order_tab","from_device_id":"AT000000000000000001","to_product_code":"main_pos","order":")";
    const std::string tail = "\"}^EOM^";
    message.append(256 - message.size() - tail.size(), 'x');
    return message + tail;
}

void relayPlaceOrders(benchmark::State& state) {
    const auto messagesPerRead = static_cast<int>(state.range(0));
    const auto idleTerminals = static_cast<int>(state.range(1));
    CountingActions actions;
    orvo::PClient clients;
    orvo::RelayServer relay(actions, clients);
    orvo::ConnectionId next = 1;
    const auto registerTerminal = [&](const std::string& productCode, const std::string& deviceId) {
        relay.connectionOpened(next, "127.0.0.1", 1);
        relay.bytesReceived(next++, R"({"cmd":"register_client","from_product_code":")" +
                                        productCode + R"(","from_device_id":")" + deviceId +
                                        R"("}^EOM^)");
    };
    for (int i = 0; i < idleTerminals; ++i)
        registerTerminal("order_number_display", "idle" + std::to_string(i));
    registerTerminal("main_pos", "AM000000000000000001");
    registerTerminal("order_pos", "AP000000000000000001");
    registerTerminal("order_kiosk", "AK000000000000000001");
    const orvo::ConnectionId tablet = next;
    registerTerminal("order_tab", "AT000000000000000001");

    std::string read;
    for (int i = 0; i < messagesPerRead; ++i) read += placeOrderOf256Bytes();
    for (auto _ : state) relay.bytesReceived(tablet, read);

    state.SetItemsProcessed(state.iterations() * messagesPerRead);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(read.size()));
    benchmark::DoNotOptimize(actions.written);
}

}  // namespace

// Arguments: messages per read, idle registered terminals.
BENCHMARK(relayPlaceOrders)
    ->ArgNames({"per_read", "idle"})
    ->Args({1, 0})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({16, 10000});

BENCHMARK_MAIN();
