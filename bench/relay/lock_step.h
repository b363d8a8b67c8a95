#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scenario.h"
#include "server/receive_buffer.h"

namespace orvo::bench {

// Drives a relay one round at a time: each sender sends one message, the round ends once every
// receiver has every message of it, and the next one starts when all the relay's threads wait
// again (the log's writer included). So every round meets an idle relay, as an order does at a
// store's rate, and the relay's work for it does not depend on timing: a round of several
// messages is sent while the relay is stopped (SIGSTOP), so that it finds all of them at once.
// For scenarios whose messages reach the receivers only.
class LockStep {
  public:
    LockStep(const Scenario& scenario, std::uint16_t port, pid_t relay);
    ~LockStep();
    LockStep(const LockStep&) = delete;
    LockStep& operator=(const LockStep&) = delete;

    // Connects and registers the receivers, then the senders. False when that fails (failure()).
    bool connect();
    // False when a round's deliveries do not arrive in time, or a wrong one does (failure()).
    bool run(int rounds);

    int deliveriesPerRound() const { return scenario_.senders * scenario_.receivers; }
    // Heartbeats that reached the terminals so far.
    std::uint64_t heartbeats() const { return heartbeats_; }
    const std::string& failure() const { return failure_; }

  private:
    struct Terminal {
        int fd = -1;
        bool receiver = false;
        ReceiveBuffer input;
        std::uint64_t delivered = 0;
        bool registered = false;
    };

    bool connectTerminal(const std::string& productCode, const std::string& deviceId,
                         bool receiver);
    bool sendRound();
    bool waitUntilIdle();
    bool sendAll(int fd, std::string_view bytes);
    // Reads what arrives until `done` holds; false after a pause of the relay beyond the timeout.
    template <class Done>
    bool readUntil(Done done);
    bool readFrom(Terminal& terminal);

    const Scenario& scenario_;
    std::uint16_t port_;
    pid_t relay_;
    std::vector<Terminal> terminals_;    // receivers first
    std::vector<std::string> messages_;  // one per sender
    std::uint64_t heartbeats_ = 0;
    std::uint64_t rounds_ = 0;
    std::string failure_;
};

}  // namespace orvo::bench
