#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/product_codes.h"
#include "server/relay_actions.h"

namespace orvo {

// One registered terminal, as it registered. Only what differs between terminals is kept: an
// idle store holds thousands of these.
struct Client {
    std::string productCode;
    std::string deviceId;
    std::chrono::system_clock::time_point registeredAt;

    std::string_view productName() const { return getProductName(productCode); }
    bool operator==(const Client&) const = default;
};

struct RegistryEntry {
    ConnectionId connection;
    Client client;
    std::uint64_t order;  // registration order; kept when the connection registers again
};

// Entries in registration order, as (order, entry) sorted by order: 16 bytes an entry, where a
// tree would cost a node of 64. New registrations come last, so most inserts append.
using OrderIndex = std::vector<std::pair<std::uint64_t, const RegistryEntry*>>;

// The registry of registered terminals, keyed by connection, in registration order. It keeps
// indexes by product code and by device id so that a rule reaches its receivers without
// walking every terminal.
class PClient {
  public:
    using Listener = std::function<void()>;
    using ListenerId = std::uint64_t;

    // Stores the client under the connection (a connection that registers again keeps its
    // place), then notifies the listeners.
    void addClient(ConnectionId connection, Client client);
    // Removes the connection's entry, if any, then notifies the listeners.
    void removeClient(ConnectionId connection);
    // Changes made without telling the listeners: a refused duplicate registration and the stop
    // of the server.
    void removeClientSilently(ConnectionId connection);
    void clearSilently();

    // A copy of the entries of one product code, in registration order.
    std::vector<std::pair<ConnectionId, Client>> getClientMap(std::string_view productCode) const;
    std::size_t getClientCount(std::string_view productCode) const;
    std::size_t size() const { return entries_.size(); }
    const Client* find(ConnectionId connection) const;

    // Every entry in registration order.
    const OrderIndex& all() const { return inOrder_; }
    // nullptr when no entry has that product code or device id.
    const OrderIndex* withProductCode(std::string_view productCode) const;
    const OrderIndex* withDeviceId(std::string_view deviceId) const;

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    using TextIndex = std::unordered_map<std::string, OrderIndex, TextHash, std::equal_to<>>;

    OrderIndex& productIndexFor(const std::string& productCode);
    void index(const RegistryEntry& entry);
    void unindex(const RegistryEntry& entry);
    void notify();

    std::unordered_map<ConnectionId, RegistryEntry> entries_;
    OrderIndex inOrder_;
    // The served codes, the ones every rule names, by position; any other code by its text.
    std::array<OrderIndex, product::served.size()> byServedCode_;
    TextIndex byOtherCode_;
    TextIndex byDeviceId_;
    std::uint64_t nextOrder_ = 0;
    std::map<ListenerId, Listener> listeners_;
    ListenerId nextListenerId_ = 0;
};

}  // namespace orvo
