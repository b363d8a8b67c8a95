// Feeds arbitrary bytes to the relay core as the stream of one terminal, cut into reads at
// points the input chooses, with a few registered terminals to relay to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/relay_server.h"

namespace {

class DiscardingActions : public orvo::RelayActions {
  public:
    void write(orvo::ConnectionId, std::string_view) override {}
    void writeShared(orvo::ConnectionId, const orvo::SharedBytes&) override {}
    void close(orvo::ConnectionId) override {}
    void destroy(orvo::ConnectionId) override {}
    void log(std::string_view) override {}
    void logEvent(const orvo::TechnicianEvent&) override {}
    void stateChanged() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DiscardingActions actions;
    orvo::PClient clients;
    orvo::RelayServer relay(actions, clients);
    const char* registrations[] = {
        R"({"cmd":"register_client","from_product_code":"main_pos","from_device_id":"M"}^EOM^)",
        R"({"cmd":"register_client","from_product_code":"order_tab","from_device_id":"T"}^EOM^)",
        R"({"cmd":"register_client","from_product_code":"order_number_tab","from_device_id":"D"}^EOM^)",
    };
    orvo::ConnectionId next = 1;
    for (const char* registration : registrations) {
        relay.connectionOpened(next, "127.0.0.1", 1);
        relay.bytesReceived(next++, registration);
    }
    const orvo::ConnectionId sender = next;
    relay.connectionOpened(sender, "127.0.0.1", 2);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 64;
    for (std::size_t at = 0; at < input.size(); at += step) {
        relay.bytesReceived(sender, input.substr(at, step));
        while (relay.hasUnhandledMessages(sender)) relay.handleMoreMessages(sender);
    }
    relay.heartbeat();
    relay.connectionEnded(1);
    relay.connectionEnded(sender);
    return 0;
}
