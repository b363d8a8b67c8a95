#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/relay_server.h"

namespace orvo::test {

// Records every action of the relay core, in order.
class RecordingActions : public RelayActions {
  public:
    void write(ConnectionId connection, std::string_view bytes) override {
        writes.emplace_back(connection, std::string(bytes));
        if (afterWrite) afterWrite(connection);
    }
    void writeShared(ConnectionId connection, const SharedBytes& bytes) override {
        writes.emplace_back(connection, *bytes);
        shared.insert(bytes.get());
    }
    void close(ConnectionId connection) override { closed.push_back(connection); }
    void destroy(ConnectionId connection) override { destroyed.push_back(connection); }
    void log(std::string_view line) override {
        lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
    }
    void logEvent(const TechnicianEvent& event) override {
        log(event.line);
        events.push_back(event);
    }
    void stateChanged() override { ++stateChanges; }

    void clear() {
        writes.clear();
        shared.clear();
        closed.clear();
        destroyed.clear();
        lines.clear();
        events.clear();
        stateChanges = 0;
    }

    std::vector<std::pair<ConnectionId, std::string>> writes;
    std::set<const std::string*> shared;  // every frame written shared, once
    std::vector<ConnectionId> closed;
    std::vector<ConnectionId> destroyed;
    QStringList lines;  // every line, those of events too
    std::vector<TechnicianEvent> events;
    int stateChanges = 0;
    // What the transport does after a write, such as cutting a connection off.
    std::function<void(ConnectionId)> afterWrite;
};

// A relay core with connections opened on demand; terminals are named by their device ids. Its
// actions are recorded, or taken by other Actions with clear() where a test needs them to be.
template <class Actions>
class BasicRelayFixture {
  public:
    // A fixture that tests a bound lowers it.
    explicit BasicRelayFixture(RelayLimits limits = {}) : relay(actions, clients, limits) {}

    ConnectionId open(std::string_view peerAddress = "127.0.0.1") {
        const ConnectionId connection = nextConnection_++;
        relay.connectionOpened(connection, peerAddress,
                               static_cast<std::uint16_t>(50000 + connection));
        return connection;
    }

    // Delivers the bytes and lets the relay handle every slice they complete.
    void send(ConnectionId connection, std::string_view bytes) {
        relay.bytesReceived(connection, bytes);
        while (relay.hasUnhandledMessages(connection)) relay.handleMoreMessages(connection);
    }

    static std::string registration(std::string_view productCode, std::string_view deviceId,
                                    std::string_view extra = "") {
        return std::string(R"({"cmd":"register_client","from_product_code":")") +
               std::string(productCode) + R"(","from_device_id":")" + std::string(deviceId) + "\"" +
               std::string(extra) + "}^EOM^";
    }

    // Opens a connection and registers a terminal on it, then forgets the actions it caused.
    ConnectionId registered(std::string_view productCode, std::string_view deviceId,
                            std::string_view peerAddress = "127.0.0.1") {
        const ConnectionId connection = open(peerAddress);
        send(connection, registration(productCode, deviceId));
        names_[connection] = QString::fromUtf8(deviceId.data(), qsizetype(deviceId.size()));
        actions.clear();
        return connection;
    }

    // All bytes written to one connection, in order.
    std::string writtenTo(ConnectionId connection) const {
        std::string all;
        for (const auto& [to, bytes] : actions.writes) {
            if (to == connection) all += bytes;
        }
        return all;
    }

    // The names of the terminals written to, in write order.
    QStringList receivers() const {
        QStringList names;
        for (const auto& [to, bytes] : actions.writes) {
            const auto found = names_.find(to);
            names << (found == names_.end() ? QString::number(to) : found->second);
        }
        return names;
    }

    Actions actions;
    PClient clients;
    RelayServer relay;

  private:
    ConnectionId nextConnection_ = 1;
    std::map<ConnectionId, QString> names_;
};

using RelayFixture = BasicRelayFixture<RecordingActions>;

}  // namespace orvo::test
