#include "load_run.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "bench_message.h"

namespace orvo::bench {
namespace {

// Registrations under way at once: stays below the relay's accept backlog.
constexpr std::size_t kRegistrationsAtOnce = 32;
constexpr std::uint64_t kSetupTimeoutNs = 60'000'000'000;
constexpr std::uint64_t kHeartbeatWaitNs = 12'000'000'000;
constexpr std::uint64_t kDrainTimeoutNs = 5'000'000'000;

std::uint64_t nowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000 + std::uint64_t(now.tv_nsec);
}

// Idle terminals connect from addresses as long as a store network's longest
// ("192.168.100.200"), so that what the relay keeps per peer is what a store pays for it, not
// what "127.0.0.1" costs: 127.123.234.100 to 127.123.234.249.
std::uint32_t idleTerminalAddress(int index) {
    return (127u << 24) | (123u << 16) | (234u << 8) | (100u + std::uint32_t(index % 150));
}

double ownCpuSeconds() {
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

void writeDigits(char* at, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = char('0' + value % 10);
        value /= 10;
    }
}

std::uint64_t readDigits(std::string_view text, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = value * 10 + std::uint64_t(text[at + i] - '0');
    return value;
}

}  // namespace

LoadRun::LoadRun(const Scenario& scenario, const TargetProcess& target)
    : scenario_(scenario),
      target_(target),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      readBuffer_(256 * 1024) {}

LoadRun::~LoadRun() {
    for (const auto& terminal : terminals_) {
        if (terminal->fd >= 0) ::close(terminal->fd);
    }
    ::close(epoll_);
}

void LoadRun::addTerminals(const std::string& productCode, int count,
                           const std::string& devicePrefix) {
    for (int i = 0; i < count; ++i) {
        auto terminal = std::make_unique<Terminal>();
        terminal->productCode = productCode;
        terminal->index = terminals_.size();
        terminal->deviceId = devicePrefix + std::to_string(terminal->index);
        terminals_.push_back(std::move(terminal));
    }
}

RunResult LoadRun::run() {
    const std::uint64_t baseline = target_.residentBytes();

    if (scenario_.idleTerminals > 0) {
        // Idle terminals of every type the load does not deliver to.
        std::vector<std::string> idleCodes;
        for (const char* code : {"order_pos", "mini_pos", "order_kiosk", "order_number_tab",
                                 "order_number_display", "order_tab"}) {
            if (std::ranges::find(scenario_.deliveredTo, code) == scenario_.deliveredTo.end())
                idleCodes.emplace_back(code);
        }
        for (int i = 0; i < scenario_.idleTerminals; ++i) {
            addTerminals(idleCodes[std::size_t(i) % idleCodes.size()], 1, "idle-");
            terminals_.back()->localAddress = idleTerminalAddress(i);
        }
        if (!registerTerminals(0, terminals_.size())) return result_;
        result_.idleHeartbeatsSeen = waitForIdleHeartbeats();
        if (!result_.failure.empty()) return result_;
        result_.bytesPerIdleTerminal =
            double(target_.residentBytes() - std::min(baseline, target_.residentBytes())) /
            scenario_.idleTerminals;
    }

    // Receivers first, so that nothing is sent before they can take it.
    const std::size_t firstLoaded = terminals_.size();
    addTerminals(scenario_.receiverCode, scenario_.receivers, "recv-");
    addTerminals(scenario_.senderCode, scenario_.senders, "send-");
    for (std::size_t i = firstLoaded; i < terminals_.size(); ++i) {
        Terminal& terminal = *terminals_[i];
        if (std::ranges::find(scenario_.deliveredTo, terminal.productCode) !=
            scenario_.deliveredTo.end())
            terminal.receiver = int(receiverCount_++);
        if (i >= terminals_.size() - std::size_t(scenario_.senders)) {
            terminal.sender = int(senders_.size());
            Sender sender{&terminal, {}, 0, 0};
            sender.frame =
                messageTemplate(scenario_, terminal.deviceId, sender.sequenceAt, sender.sentAtAt);
            writeDigits(sender.frame.data() + sender.sequenceAt - 1 - kSenderDigits,
                        senders_.size(), kSenderDigits);
            senders_.push_back(std::move(sender));
        }
    }
    delivered_.assign(senders_.size() * receiverCount_, 0);
    nextSequence_.assign(senders_.size() * receiverCount_, 0);
    if (!registerTerminals(firstLoaded, terminals_.size())) return result_;

    runLoad();
    return result_;
}

bool LoadRun::registerTerminals(std::size_t first, std::size_t last) {
    const std::uint64_t deadline = nowNs() + kSetupTimeoutNs;
    std::size_t next = first;
    while (true) {
        while (next < last && outstandingRegistrations_ < kRegistrationsAtOnce) {
            Terminal& terminal = *terminals_[next];
            terminal.fd = connectToLoopback(target_.port(), terminal.localAddress);
            if (terminal.fd < 0) {
                result_.failure = "cannot connect terminal " + std::to_string(next);
                return false;
            }
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = next;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, terminal.fd, &event);
            send(terminal, registration(terminal.productCode, terminal.deviceId));
            ++outstandingRegistrations_;
            ++next;
        }
        if (next == last && outstandingRegistrations_ == 0) return true;
        if (nowNs() > deadline) {
            result_.failure = "registration timed out";
            return false;
        }
        pump(100);
        if (!result_.failure.empty()) return false;
    }
}

bool LoadRun::waitForIdleHeartbeats() {
    const std::uint64_t deadline = nowNs() + kHeartbeatWaitNs;
    while (nowNs() < deadline) {
        pump(100);
        if (!result_.failure.empty()) return false;
        const bool all = std::ranges::all_of(
            terminals_, [](const auto& terminal) { return terminal->heartbeats > 0; });
        if (all) return true;
    }
    return false;
}

void LoadRun::runLoad() {
    const std::uint64_t start = nowNs();
    loadStartNs_ = start;
    measureStartNs_ = start + std::uint64_t(scenario_.warmupSeconds * 1e9);
    measureEndNs_ = measureStartNs_ + std::uint64_t(scenario_.measureSeconds * 1e9);
    phase_ = Phase::warmup;
    double relayCpuAtStart = 0;
    double ownCpuAtStart = 0;
    std::uint64_t drainDeadline = 0;
    while (result_.failure.empty()) {
        const std::uint64_t now = nowNs();
        if (phase_ == Phase::warmup && now >= measureStartNs_) {
            phase_ = Phase::measure;
            relayCpuAtStart = target_.cpuSeconds();
            ownCpuAtStart = ownCpuSeconds();
        } else if (phase_ == Phase::measure && now >= measureEndNs_) {
            phase_ = Phase::drain;
            const double seconds = double(now - measureStartNs_) / 1e9;
            result_.relayCpu = (target_.cpuSeconds() - relayCpuAtStart) / seconds;
            result_.generatorCpu = (ownCpuSeconds() - ownCpuAtStart) / seconds;
            result_.residentBytes = target_.residentBytes();
            drainDeadline = now + kDrainTimeoutNs;
        } else if (phase_ == Phase::drain && (allDelivered() || now >= drainDeadline)) {
            break;
        }
        if (phase_ != Phase::drain) topUp();
        // Paced, the next message is due within the millisecond: look without waiting.
        pump(scenario_.messagesPerSecond > 0 && phase_ != Phase::drain ? 0 : 1);
    }

    const double seconds = scenario_.measureSeconds;
    result_.messagesPerSecond = double(measuredDeliveries_) / seconds;
    result_.megabytesPerSecond = double(measuredBytes_) / seconds / 1e6;
    result_.p50Micros = latency_.percentile(0.50);
    result_.p99Micros = latency_.percentile(0.99);
    result_.maxMicros = latency_.max();
    for (std::size_t sender = 0; sender < senders_.size(); ++sender) {
        for (std::size_t receiver = 0; receiver < receiverCount_; ++receiver) {
            const std::uint64_t got = delivered_[sender * receiverCount_ + receiver];
            const std::uint64_t sent = senders_[sender].sent;
            if (got < sent) result_.lost += sent - got;
        }
    }
}

void LoadRun::pump(int timeoutMs) {
    epoll_event events[512];
    const int count = ::epoll_wait(epoll_, events, 512, timeoutMs);
    for (int i = 0; i < count; ++i) {
        Terminal& terminal = *terminals_[events[i].data.u64];
        if (events[i].events & EPOLLOUT) flush(terminal);
        if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) readFrom(terminal);
    }
}

void LoadRun::readFrom(Terminal& terminal) {
    while (true) {
        const ssize_t got = ::recv(terminal.fd, readBuffer_.data(), readBuffer_.size(), 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (got <= 0) {
            result_.failure = "the relay closed the connection of " + terminal.productCode + " " +
                              terminal.deviceId;
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, terminal.fd, nullptr);
            return;
        }
        const std::uint64_t arrived = nowNs();
        terminal.input.append(std::string_view(readBuffer_.data(), std::size_t(got)));
        terminal.input.takeMessages([&](std::string_view piece, std::string_view) {
            onFrame(terminal, piece, arrived);
            return orvo::AfterMessage::next;
        });
    }
}

void LoadRun::onFrame(Terminal& terminal, std::string_view piece, std::uint64_t arrivedNs) {
    const std::size_t id = piece.substr(0, 64).find(kIdKey);
    if (id == std::string_view::npos) {
        if (piece.find(kAck) != std::string_view::npos && !terminal.registered) {
            terminal.registered = true;
            --outstandingRegistrations_;
        } else if (piece.find(kHeartbeat) != std::string_view::npos) {
            ++terminal.heartbeats;
        }
        return;
    }
    if (terminal.receiver < 0) {
        ++result_.misdelivered;
        return;
    }
    const std::size_t senderAt = id + kIdKey.size();
    const std::size_t sequenceAt = senderAt + kSenderDigits + 1;
    const std::size_t sentAtAt = sequenceAt + kSequenceDigits + 1;
    if (piece.size() < sentAtAt + kTimeDigits) {
        ++result_.misdelivered;
        return;
    }
    const std::uint64_t sender = readDigits(piece, senderAt, kSenderDigits);
    const std::uint64_t sequence = readDigits(piece, sequenceAt, kSequenceDigits);
    const std::uint64_t sentAt = readDigits(piece, sentAtAt, kTimeDigits);
    if (sender >= senders_.size()) {
        ++result_.misdelivered;
        return;
    }
    const std::size_t pair = sender * receiverCount_ + std::size_t(terminal.receiver);
    if (sequence != nextSequence_[pair]) ++result_.outOfOrder;
    nextSequence_[pair] = std::max(nextSequence_[pair], sequence + 1);
    ++delivered_[pair];
    if (arrivedNs >= measureStartNs_ && arrivedNs < measureEndNs_) {
        ++measuredDeliveries_;
        measuredBytes_ += piece.size() + kTerminator.size();
        latency_.add((arrivedNs - std::min(sentAt, arrivedNs)) / 1000);
    }
}

std::uint64_t LoadRun::minDelivered(std::size_t sender) const {
    std::uint64_t least = UINT64_MAX;
    for (std::size_t receiver = 0; receiver < receiverCount_; ++receiver)
        least = std::min(least, delivered_[sender * receiverCount_ + receiver]);
    return least == UINT64_MAX ? 0 : least;
}

bool LoadRun::allDelivered() const {
    for (std::size_t sender = 0; sender < senders_.size(); ++sender) {
        if (minDelivered(sender) < senders_[sender].sent) return false;
    }
    return true;
}

void LoadRun::topUp() {
    const std::uint64_t now = nowNs();
    for (std::size_t index = 0; index < senders_.size(); ++index) {
        Sender& sender = senders_[index];
        const std::uint64_t inFlight = sender.sent - minDelivered(index);
        if (inFlight >= std::uint64_t(scenario_.inFlight)) continue;
        std::uint64_t wanted = std::uint64_t(scenario_.inFlight) - inFlight;
        if (scenario_.messagesPerSecond > 0) {
            const std::uint64_t due =
                (now - loadStartNs_) * std::uint64_t(scenario_.messagesPerSecond) / 1'000'000'000;
            wanted = std::min(wanted, due - std::min(due, sender.sent));
        }
        if (wanted == 0) continue;
        for (std::uint64_t i = 0; i < wanted; ++i) {
            writeDigits(sender.frame.data() + sender.sequenceAt, sender.sent++, kSequenceDigits);
            writeDigits(sender.frame.data() + sender.sentAtAt, now, kTimeDigits);
            sender.terminal->output.append(sender.frame);
        }
        flush(*sender.terminal);
    }
}

void LoadRun::send(Terminal& terminal, std::string_view bytes) {
    terminal.output.append(bytes);
    flush(terminal);
}

void LoadRun::flush(Terminal& terminal) {
    if (!terminal.output.flush(terminal.fd)) {
        result_.failure = "cannot write to the relay";
        return;
    }
    const bool wantsWrite = !terminal.output.empty();
    if (wantsWrite == terminal.writeWatched) return;
    terminal.writeWatched = wantsWrite;
    epoll_event event{};
    event.events = wantsWrite ? EPOLLIN | EPOLLOUT : EPOLLIN;
    event.data.u64 = terminal.index;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, terminal.fd, &event);
}

}  // namespace orvo::bench
