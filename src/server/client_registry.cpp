#include "server/client_registry.h"

#include <algorithm>

namespace orvo {
namespace {

void insertInOrder(OrderIndex& index, const RegistryEntry& entry) {
    if (index.empty() || index.back().first < entry.order) {
        index.emplace_back(entry.order, &entry);
        return;
    }
    const auto at =
        std::ranges::lower_bound(index, entry.order, {}, &OrderIndex::value_type::first);
    index.emplace(at, entry.order, &entry);
}

void eraseFromOrder(OrderIndex& index, std::uint64_t order) {
    const auto at = std::ranges::lower_bound(index, order, {}, &OrderIndex::value_type::first);
    if (at != index.end() && at->first == order) index.erase(at);
}

template <class Index>
const OrderIndex* findIndex(const Index& index, std::string_view key) {
    const auto found = index.find(key);
    return found == index.end() ? nullptr : &found->second;
}

void eraseFromIndex(auto& index, const std::string& key, std::uint64_t order) {
    const auto found = index.find(key);
    if (found == index.end()) return;
    eraseFromOrder(found->second, order);
    if (found->second.empty()) index.erase(found);
}

}  // namespace

void PClient::addClient(ConnectionId connection, Client client) {
    const auto [at, added] = entries_.try_emplace(connection);
    RegistryEntry& entry = at->second;
    if (added) {
        entry.connection = connection;
        entry.order = nextOrder_++;
    } else {
        unindex(entry);
    }
    entry.client = std::move(client);
    index(entry);
    notify();
}

void PClient::removeClient(ConnectionId connection) {
    removeClientSilently(connection);
    notify();
}

void PClient::removeClientSilently(ConnectionId connection) {
    const auto found = entries_.find(connection);
    if (found == entries_.end()) return;
    unindex(found->second);
    entries_.erase(found);
}

void PClient::clearSilently() {
    entries_.clear();
    inOrder_.clear();
    for (OrderIndex& entries : byServedCode_) entries.clear();
    byOtherCode_.clear();
    byDeviceId_.clear();
}

std::vector<std::pair<ConnectionId, Client>> PClient::getClientMap(
    std::string_view productCode) const {
    std::vector<std::pair<ConnectionId, Client>> copy;
    if (const OrderIndex* entries = withProductCode(productCode)) {
        copy.reserve(entries->size());
        for (const auto& [order, entry] : *entries)
            copy.emplace_back(entry->connection, entry->client);
    }
    return copy;
}

std::size_t PClient::getClientCount(std::string_view productCode) const {
    const OrderIndex* entries = withProductCode(productCode);
    return entries == nullptr ? 0 : entries->size();
}

const Client* PClient::find(ConnectionId connection) const {
    const auto found = entries_.find(connection);
    return found == entries_.end() ? nullptr : &found->second.client;
}

const OrderIndex* PClient::withProductCode(std::string_view productCode) const {
    const std::size_t served = servedIndexOf(productCode);
    if (served == byServedCode_.size()) return findIndex(byOtherCode_, productCode);
    return byServedCode_[served].empty() ? nullptr : &byServedCode_[served];
}

const OrderIndex* PClient::withDeviceId(std::string_view deviceId) const {
    return findIndex(byDeviceId_, deviceId);
}

PClient::ListenerId PClient::addListener(Listener listener) {
    const ListenerId id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void PClient::removeListener(ListenerId id) {
    listeners_.erase(id);
}

OrderIndex& PClient::productIndexFor(const std::string& productCode) {
    const std::size_t served = servedIndexOf(productCode);
    return served == byServedCode_.size() ? byOtherCode_[productCode] : byServedCode_[served];
}

void PClient::index(const RegistryEntry& entry) {
    insertInOrder(inOrder_, entry);
    insertInOrder(productIndexFor(entry.client.productCode), entry);
    insertInOrder(byDeviceId_[entry.client.deviceId], entry);
}

void PClient::unindex(const RegistryEntry& entry) {
    eraseFromOrder(inOrder_, entry.order);
    const std::size_t served = servedIndexOf(entry.client.productCode);
    if (served == byServedCode_.size()) {
        eraseFromIndex(byOtherCode_, entry.client.productCode, entry.order);
    } else {
        eraseFromOrder(byServedCode_[served], entry.order);
    }
    eraseFromIndex(byDeviceId_, entry.client.deviceId, entry.order);
}

void PClient::notify() {
    // A listener may remove itself or another while being told.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener();
}

}  // namespace orvo
