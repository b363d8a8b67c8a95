#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/receive_buffer.h"
#include "socket_io.h"

namespace orvo::bench {

// The least a relay must do, as the ceiling for the order server: one thread, epoll, cut at the
// terminator, remember who registered as what, forward the bytes unchanged to the product codes
// a fixed route names. It reads no JSON. Every frame of one read goes to a receiver in one write.
class Forwarder {
  public:
    // Receivers of the messages sent by terminals of one product code.
    using Routes = std::unordered_map<std::string, std::vector<std::string>>;

    Forwarder(int listener, Routes routes);
    ~Forwarder();
    Forwarder(const Forwarder&) = delete;
    Forwarder& operator=(const Forwarder&) = delete;

    // Serves until the process is ended.
    void run();

  private:
    struct Connection {
        int fd;
        ReceiveBuffer input;
        OutputQueue output;
        std::string productCode;  // empty until registered
        const std::vector<Connection*>* receivers[4] = {};
        bool writeWatched = false;
        bool dirty = false;
    };

    void accept();
    void readFrom(Connection& connection);
    void handleFrame(Connection& sender, std::string_view piece, std::string_view frame);
    void registerAs(Connection& connection, std::string_view productCode);
    void queue(Connection& receiver, std::string_view bytes);
    void flushDirty();
    void flush(Connection& connection);
    void heartbeat();
    void drop(Connection& connection);

    int epoll_;
    int listener_;
    int heartbeatTimer_;
    Routes routes_;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    std::unordered_map<std::string, std::vector<Connection*>> byProductCode_;
    std::vector<Connection*> dirty_;
    std::vector<char> readBuffer_;
};

}  // namespace orvo::bench
