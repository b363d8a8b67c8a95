#pragma once

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "net/connection_socket.h"

namespace orvo::test {

// A transport socket without a system behind it: its peer sends what the test gives it and takes
// up to `room` bytes of output (0: a peer that never reads).
class ScriptedSocket final : public ConnectionSocket {
  public:
    SocketResult receive(char* buffer, std::size_t capacity) override {
        if (input.empty()) return {SocketOutcome::wouldBlock, 0, 0};
        const std::size_t taken = std::min(capacity, input.size());
        input.copy(buffer, taken);
        input.erase(0, taken);
        return {SocketOutcome::done, taken, 0};
    }
    SocketResult send(const std::string_view* pieces, std::size_t count) override {
        ++sends;
        std::size_t sent = 0;
        for (std::size_t i = 0; i < count && room > 0; ++i) {
            const std::size_t part = std::min(room, pieces[i].size());
            received.append(pieces[i].substr(0, part));
            room -= part;
            sent += part;
        }
        if (sent == 0) return {SocketOutcome::wouldBlock, 0, 0};
        return {SocketOutcome::done, sent, 0};
    }
    void shutDownSending() override {}
    void watch(bool input, bool output) override {
        watchingInput = input;
        watchingOutput = output;
    }
    void close(bool) override {}

    std::string input;
    std::string received;
    std::size_t room = std::numeric_limits<std::size_t>::max();
    int sends = 0;
    bool watchingInput = false;
    bool watchingOutput = false;
};

}  // namespace orvo::test
