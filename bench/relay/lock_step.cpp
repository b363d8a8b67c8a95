/*
 * Plays rounds of messages against a relay process over loopback connections and counts what comes
 * back. connect() comes before run(): it fills terminals_ with the receivers and then the senders,
 * and messages_ with one prepared message per sender, and sendRound() finds its connections by
 * that order. A round waits for the relay to go idle, sends, and reads until the receivers have
 * caught up. Input passes through readUntil() into readFrom(), which updates the counters that the
 * waiting conditions test.
 */
#include "lock_step.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "bench_message.h"
#include "process_threads.h"
#include "socket_io.h"

namespace orvo::bench {
namespace {

// A relay under callgrind answers slowly, but never this slowly.
constexpr int kQuietTimeoutMs = 60'000;
constexpr auto kQuietTimeout = std::chrono::milliseconds(kQuietTimeoutMs);
constexpr auto kLookAgainAfter = std::chrono::microseconds(100);

// Waits until `holds` is true, looking again every kLookAgainAfter; false after kQuietTimeout.
template <class Holds>
bool waitFor(Holds holds) {
    const auto deadline = std::chrono::steady_clock::now() + kQuietTimeout;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(kLookAgainAfter);
    }
    return true;
}

}  // namespace

LockStep::LockStep(const Scenario& scenario, std::uint16_t port, pid_t relay)
    : scenario_(scenario), port_(port), relay_(relay) {
    terminals_.reserve(std::size_t(scenario.receivers + scenario.senders));
}

LockStep::~LockStep() {
    for (const Terminal& terminal : terminals_) {
        if (terminal.fd >= 0) ::close(terminal.fd);
    }
}

bool LockStep::connect() {
    // Exactly one product code may be delivered to, because readFrom() treats a bench message at a
    // sender as an error. Scenario "c", which also delivers to main_pos, is turned down here.
    if (scenario_.deliveredTo != std::vector<std::string>{scenario_.receiverCode}) {
        failure_ = "scenario " + scenario_.name + " also delivers to others than its receivers";
        return false;
    }
    for (int i = 0; i < scenario_.receivers; ++i) {
        if (!connectTerminal(scenario_.receiverCode, "recv-" + std::to_string(i), true))
            return false;
    }
    for (int i = 0; i < scenario_.senders; ++i) {
        const std::string deviceId = "send-" + std::to_string(i);
        if (!connectTerminal(scenario_.senderCode, deviceId, false)) return false;
        // The offsets are not kept: nothing is patched here, and each round sends the same bytes
        // again.
        std::size_t sequenceAt = 0;
        std::size_t sentAtAt = 0;
        messages_.push_back(messageTemplate(scenario_, deviceId, sequenceAt, sentAtAt));
    }
    return true;
}

bool LockStep::connectTerminal(const std::string& productCode, const std::string& deviceId,
                               bool receiver) {
    Terminal& terminal = terminals_.emplace_back();
    terminal.receiver = receiver;
    terminal.fd = connectToLoopback(port_);
    if (terminal.fd < 0) {
        failure_ = "cannot connect " + productCode + " " + deviceId;
        return false;
    }
    if (!sendAll(terminal.fd, registration(productCode, deviceId))) return false;
    // Watches the terminals connected earlier too, so heartbeats that reach them meanwhile are
    // counted. A reason set by readFrom() is kept; a quiet end gets the text below.
    if (!readUntil([&] { return terminal.registered; })) {
        if (failure_.empty()) failure_ = "no registration answer for " + deviceId;
        return false;
    }
    return true;
}

bool LockStep::run(int rounds) {
    for (int round = 0; round < rounds; ++round) {
        if (!waitUntilIdle() || !sendRound()) return false;
        ++rounds_;
        // Both sides count on across calls of run(): with 8 senders, each receiver must have had
        // 24 messages after the third round.
        const std::uint64_t due = rounds_ * std::uint64_t(scenario_.senders);
        const bool arrived = readUntil([&] {
            return std::ranges::all_of(terminals_, [&](const Terminal& terminal) {
                return !terminal.receiver || terminal.delivered >= due;
            });
        });
        if (!arrived) {
            if (failure_.empty()) failure_ = "round " + std::to_string(rounds_) + " incomplete";
            return false;
        }
    }
    return true;
}

bool LockStep::sendRound() {
    const bool several = messages_.size() > 1;
    if (several) {
        ::kill(relay_, SIGSTOP);
        // kill() returns before the stop has taken hold, so writing waits until /proc shows every
        // thread stopped. On a timeout the relay is resumed before giving up.
        if (!waitFor([&] { return allThreadsStopped(relay_); })) {
            ::kill(relay_, SIGCONT);
            failure_ = "the relay did not stop";
            return false;
        }
    }
    bool sent = true;
    for (std::size_t sender = 0; sender < messages_.size() && sent; ++sender) {
        const Terminal& terminal = terminals_[std::size_t(scenario_.receivers) + sender];
        sent = sendAll(terminal.fd, messages_[sender]);
    }
    // Runs after a failed send as well, so that the relay is not left stopped.
    if (several) ::kill(relay_, SIGCONT);
    return sent;
}

bool LockStep::waitUntilIdle() {
    // Twice in a row, so that a thread woken just as it was looked at has shown itself.
    const bool idle = waitFor([&] {
        if (!allThreadsWaiting(relay_)) return false;
        std::this_thread::sleep_for(kLookAgainAfter);
        return allThreadsWaiting(relay_);
    });
    if (!idle) failure_ = "the relay stayed busy";
    return idle;
}

bool LockStep::sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE, which
        // would by default end the benchmark.
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written > 0) {
            bytes.remove_prefix(std::size_t(written));
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd room{fd, POLLOUT, 0};
            ::poll(&room, 1, kQuietTimeoutMs);
            continue;
        }
        failure_ = "cannot write to the relay";
        return false;
    }
    return true;
}

template <class Done>
bool LockStep::readUntil(Done done) {
    std::vector<pollfd> watched(terminals_.size());
    while (!done()) {
        for (std::size_t i = 0; i < terminals_.size(); ++i)
            watched[i] = pollfd{terminals_[i].fd, POLLIN, 0};
        // The timeout starts anew after each arrival on any connection, so a heartbeat extends the
        // wait too. failure_ is left alone here, which lets the callers name what they were
        // waiting for.
        if (::poll(watched.data(), watched.size(), kQuietTimeoutMs) <= 0) return false;
        for (std::size_t i = 0; i < terminals_.size(); ++i) {
            // Any event counts, POLLHUP and POLLERR included: recv() then tells how the connection
            // ended.
            if (watched[i].revents != 0 && !readFrom(terminals_[i])) return false;
        }
    }
    return true;
}

bool LockStep::readFrom(Terminal& terminal) {
    char buffer[64 * 1024];
    // One read per call is enough: poll() reports the socket again while bytes are left.
    const ssize_t got = ::recv(terminal.fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (got <= 0) {
        failure_ = "the relay closed a connection";
        return false;
    }
    terminal.input.append(std::string_view(buffer, std::size_t(got)));
    bool wrong = false;
    terminal.input.takeMessages([&](std::string_view piece, std::string_view) {
        // Tested first, so that a bench message whose body also contains kAck or kHeartbeat counts
        // as a delivery.
        if (piece.substr(0, 64).find(kIdKey) != std::string_view::npos) {
            wrong = wrong || !terminal.receiver;
            ++terminal.delivered;
        } else if (piece.find(kAck) != std::string_view::npos) {
            terminal.registered = true;
        } else if (piece.find(kHeartbeat) != std::string_view::npos) {
            ++heartbeats_;
        }
        return AfterMessage::next;
    });
    if (wrong) failure_ = "a message reached a terminal it was not for";
    return !wrong;
}

}  // namespace orvo::bench
