#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "latency_histogram.h"
#include "scenario.h"
#include "server/receive_buffer.h"
#include "socket_io.h"
#include "target_process.h"

namespace orvo::bench {

struct RunResult {
    std::string failure;           // empty when the run completed
    double messagesPerSecond = 0;  // deliveries: a message that reaches 51 terminals counts 51
    double megabytesPerSecond = 0;
    std::uint64_t p50Micros = 0;
    std::uint64_t p99Micros = 0;
    std::uint64_t maxMicros = 0;
    std::uint64_t lost = 0;
    std::uint64_t outOfOrder = 0;
    std::uint64_t misdelivered = 0;  // bench messages that reached a terminal they were not for
    std::uint64_t residentBytes = 0;
    double relayCpu = 0;      // share of one core during the measured stretch
    double generatorCpu = 0;  // the same for this load generator
    double bytesPerIdleTerminal = 0;
    bool idleHeartbeatsSeen = false;
};

// Drives one scenario against one running relay, from one thread with its own epoll loop: it
// registers the terminals, keeps `inFlight` messages under way per sender, and measures the
// deliveries that arrive within the measured stretch.
class LoadRun {
  public:
    LoadRun(const Scenario& scenario, const TargetProcess& target);
    ~LoadRun();
    LoadRun(const LoadRun&) = delete;
    LoadRun& operator=(const LoadRun&) = delete;

    RunResult run();

  private:
    struct Terminal {
        std::size_t index = 0;  // in terminals_, and the epoll key
        int fd = -1;
        std::uint32_t localAddress = 0x7F000001;  // connects from it, host order
        std::string productCode;
        std::string deviceId;
        ReceiveBuffer input;
        OutputQueue output;
        bool writeWatched = false;
        bool registered = false;
        int sender = -1;    // index into senders_, or -1
        int receiver = -1;  // index among the receivers of bench messages, or -1
        std::uint64_t heartbeats = 0;
    };
    struct Sender {
        Terminal* terminal;
        std::string frame;  // the message, patched in place for each send
        std::size_t sequenceAt;
        std::size_t sentAtAt;
        std::uint64_t sent = 0;
    };
    enum class Phase { setup, warmup, measure, drain };

    void addTerminals(const std::string& productCode, int count, const std::string& devicePrefix);
    bool registerTerminals(std::size_t first, std::size_t last);
    bool waitForIdleHeartbeats();
    void runLoad();
    void pump(int timeoutMs);
    void readFrom(Terminal& terminal);
    void onFrame(Terminal& terminal, std::string_view piece, std::uint64_t arrivedNs);
    void topUp();
    void send(Terminal& terminal, std::string_view bytes);
    void flush(Terminal& terminal);
    bool allDelivered() const;
    std::uint64_t minDelivered(std::size_t sender) const;

    const Scenario& scenario_;
    const TargetProcess& target_;
    int epoll_;
    std::vector<std::unique_ptr<Terminal>> terminals_;
    std::vector<Sender> senders_;
    std::size_t receiverCount_ = 0;
    std::vector<std::uint64_t> delivered_;     // per sender and receiver
    std::vector<std::uint64_t> nextSequence_;  // per sender and receiver
    std::size_t outstandingRegistrations_ = 0;
    Phase phase_ = Phase::setup;
    std::uint64_t loadStartNs_ = 0;
    std::uint64_t measureStartNs_ = 0;
    std::uint64_t measureEndNs_ = 0;
    std::uint64_t measuredDeliveries_ = 0;
    std::uint64_t measuredBytes_ = 0;
    LatencyHistogram latency_;
    std::vector<char> readBuffer_;
    RunResult result_;
};

}  // namespace orvo::bench
