// orvo-bench-spikes --server PATH [--runs fg]
// A store's worst moments against the order server, one table row each:
//   e) one 30 MiB "get_status" to 50 order tablets: how long until every tablet has it, the
//      relay's peak resident memory meanwhile and its resident memory 2 s afterwards;
//   f) one connection sends 500 main POS registrations in one write while 1,000 order tablets
//      are registered (500,000 announcements): the slowest reply a probe terminal gets to
//      "get_main_pos" meanwhile, and how long until every tablet has every announcement.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "socket_io.h"
#include "target_process.h"

namespace {

using namespace orvo::bench;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kTerminator = "^EOM^";

// A blocking-free terminal that counts the frames it receives.
struct Terminal {
    int fd = -1;
    OutputQueue output;
    std::string partial;
    std::size_t frames = 0;
    std::size_t bytes = 0;
};

std::string registration(const std::string& productCode, const std::string& deviceId) {
    return R"({"cmd":"register_client","from_product_code":")" + productCode +
           R"(","from_device_id":")" + deviceId + "\"}^EOM^";
}

// Reads what the terminal has; false when its connection ended.
bool receive(Terminal& terminal) {
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(terminal.fd, buffer, sizeof buffer);
        if (got == 0) return false;
        if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        terminal.bytes += static_cast<std::size_t>(got);
        // Only the new bytes are searched, plus the few before them that may start a terminator.
        const std::size_t searched = terminal.partial.size();
        terminal.partial.append(buffer, static_cast<std::size_t>(got));
        std::size_t from = 0;
        std::size_t at = terminal.partial.find(
            kTerminator, searched >= kTerminator.size() ? searched - kTerminator.size() + 1 : 0);
        for (; at != std::string::npos; at = terminal.partial.find(kTerminator, from)) {
            ++terminal.frames;
            from = at + kTerminator.size();
        }
        // Of an incomplete frame only the bytes that may start a terminator are kept.
        terminal.partial.erase(0, std::max(from, terminal.partial.size() >= kTerminator.size()
                                                     ? terminal.partial.size() - kTerminator.size()
                                                     : 0));
    }
}

// Runs the loop over every terminal until `done` or the time limit; `each` runs every pass.
template <class Done, class Each>
bool pollUntil(std::vector<Terminal*>& terminals, double seconds, Done done, Each each) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<pollfd> fds(terminals.size());
    while (!done()) {
        if (Clock::now() > deadline) return false;
        for (std::size_t i = 0; i < terminals.size(); ++i) {
            fds[i] = {terminals[i]->fd,
                      static_cast<short>(POLLIN | (terminals[i]->output.empty() ? 0 : POLLOUT)), 0};
        }
        ::poll(fds.data(), fds.size(), 5);
        for (std::size_t i = 0; i < terminals.size(); ++i) {
            if (fds[i].revents & POLLOUT) terminals[i]->output.flush(terminals[i]->fd);
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) receive(*terminals[i]);
        }
        each();
    }
    return true;
}

Terminal connectAs(std::uint16_t port, const std::string& productCode,
                   const std::string& deviceId) {
    Terminal terminal;
    terminal.fd = connectToLoopback(port);
    if (!productCode.empty()) terminal.output.append(registration(productCode, deviceId));
    return terminal;
}

double mebibytes(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

// Waits 2 s for the relay to settle, still watching its peak.
void settle(const TargetProcess& target, std::uint64_t& peak) {
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < until) {
        peak = std::max(peak, target.residentBytes());
        ::usleep(10'000);
    }
}

void printRow(const char* run, const char* load, bool delivered, double seconds,
              std::uint64_t before, std::uint64_t peak, std::uint64_t after,
              const std::string& probeReplies, const std::string& slowestMs) {
    std::printf("| %s | %s | %s | %.2f | %.1f | %.1f | %.1f | %s | %s |\n", run, load,
                delivered ? "yes" : "NO", seconds, mebibytes(before), mebibytes(peak),
                mebibytes(after), probeReplies.c_str(), slowestMs.c_str());
}

void fanOut(const std::string& server) {
    const auto target = TargetProcess::start(server, [](std::uint16_t port) {
        return std::vector<std::string>{"--headless", "--port", std::to_string(port)};
    });
    if (!target) return;
    std::vector<Terminal> tablets;
    for (int i = 0; i < 50; ++i)
        tablets.push_back(connectAs(target->port(), "order_tab", "T" + std::to_string(i)));
    Terminal sender = connectAs(target->port(), "", "");
    std::vector<Terminal*> all;
    for (Terminal& tablet : tablets) all.push_back(&tablet);
    all.push_back(&sender);
    const auto everyTablet = [&](std::size_t frames) {
        return [&tablets, frames] {
            return std::all_of(tablets.begin(), tablets.end(),
                               [&](const Terminal& t) { return t.frames >= frames; });
        };
    };
    pollUntil(all, 10, everyTablet(1), [] {});
    const std::uint64_t before = target->residentBytes();

    std::string frame = R"({"cmd":"get_status","to_product_code":"order_tab","pad":")";
    frame.append(30u << 20, 'x');
    frame.append("\"}^EOM^");
    sender.output.append(frame);
    std::uint64_t peak = before;
    const auto start = Clock::now();
    const bool delivered = pollUntil(all, 120, everyTablet(2),
                                     [&] { peak = std::max(peak, target->residentBytes()); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    settle(*target, peak);
    printRow("f", "one 30 MiB get_status to 50 order tablets", delivered, seconds, before, peak,
             target->residentBytes(), "-", "-");
    for (Terminal* terminal : all) ::close(terminal->fd);
}

void registrationStorm(const std::string& server) {
    const auto target = TargetProcess::start(server, [](std::uint16_t port) {
        return std::vector<std::string>{"--headless", "--port", std::to_string(port)};
    });
    if (!target) return;
    std::vector<Terminal> tablets(1000);
    std::vector<Terminal*> all;
    // In groups, to stay within the listener's backlog.
    for (int i = 0; i < 1000; ++i) {
        tablets[i] = connectAs(target->port(), "order_tab", "T" + std::to_string(i));
        all.push_back(&tablets[i]);
        if (i % 50 == 49) {
            pollUntil(
                all, 10, [&] { return all.back()->frames >= 1; }, [] {});
        }
    }
    pollUntil(
        all, 30,
        [&] {
            return std::all_of(tablets.begin(), tablets.end(),
                               [](const Terminal& t) { return t.frames >= 1; });
        },
        [] {});
    Terminal probe = connectAs(target->port(), "", "");
    Terminal storm = connectAs(target->port(), "", "");
    all.push_back(&probe);
    all.push_back(&storm);

    const std::uint64_t before = target->residentBytes();
    std::uint64_t duringPeak = before;
    std::string burst;
    for (int i = 0; i < 500; ++i) burst += registration("main_pos", "M" + std::to_string(i));
    storm.output.append(burst);
    const std::string request = R"({"cmd":"get_main_pos"})" + std::string(kTerminator);
    std::size_t asked = 0;
    Clock::time_point askedAt;
    double slowestMs = 0;
    const auto start = Clock::now();
    const bool delivered = pollUntil(
        all, 300,
        [&] {
            return std::all_of(tablets.begin(), tablets.end(),
                               [](const Terminal& t) { return t.frames >= 501; });
        },
        [&] {
            duringPeak = std::max(duringPeak, target->residentBytes());
            const auto now = Clock::now();
            if (probe.frames == asked) {
                if (asked > 0)
                    slowestMs =
                        std::max(slowestMs,
                                 std::chrono::duration<double, std::milli>(now - askedAt).count());
                probe.output.append(request);
                probe.output.flush(probe.fd);
                askedAt = now;
                ++asked;
            } else {
                slowestMs = std::max(
                    slowestMs, std::chrono::duration<double, std::milli>(now - askedAt).count());
            }
        });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint64_t peak = duringPeak;
    settle(*target, peak);
    printRow("g", "500 main POS registrations in one write, 1,000 order tablets", delivered,
             seconds, before, peak, target->residentBytes(), std::to_string(probe.frames),
             std::to_string(static_cast<int>(slowestMs + 0.5)));
    for (Terminal* terminal : all) ::close(terminal->fd);
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string server;
    std::string runs = "fg";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--server") server = argv[i + 1];
        if (option == "--runs") runs = argv[i + 1];
    }
    if (server.empty()) {
        std::fputs("usage: orvo-bench-spikes --server PATH [--runs fg]\n", stderr);
        return 2;
    }
    raiseOpenFileLimit();
    std::puts(
        "| run | load | all delivered | seconds | RSS before MiB | RSS peak MiB | RSS 2 s after "
        "MiB | probe replies | slowest probe reply ms |");
    std::puts("|---|---|---|--:|--:|--:|--:|--:|--:|");
    if (runs.find('f') != std::string::npos) fanOut(server);
    if (runs.find('g') != std::string::npos) registrationStorm(server);
}
