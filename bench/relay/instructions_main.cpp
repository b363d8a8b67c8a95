// orvo-bench-instructions --server PATH --forwarder PATH [--orders N] [--out DIR]
//                         [--baseline BUILD_DIR]
// Counts, with callgrind, the instructions the order server and the ceiling spend per delivery
// when every order meets an idle relay, and prints one table; with a baseline, also those of the
// server and ceiling built in BUILD_DIR. The profiles stay in DIR.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "callgrind_target.h"
#include "lock_step.h"
#include "report_text.h"
#include "scenario.h"

namespace {

using namespace orvo::bench;

// Rounds before the counting starts: first-time work (buffers that grow, tables filled on
// first use) is not a lone order's cost.
constexpr int kWarmupRounds = 100;

// One relay's result for one scenario. When `failure` is set, the row shows that text and the
// numbers are not used.
struct Count {
    std::string failure;
    std::uint64_t instructions = 0;
    std::uint64_t deliveries = 0;
    std::uint64_t heartbeats = 0;  // that reached the terminals while counting

    // Without deliveries this is 0, which printRow takes as no basis for a ratio.
    double perDelivery() const { return deliveries > 0 ? double(instructions) / deliveries : 0; }
};

// The steps depend on their order: the relay starts with counting off, the terminals register and
// warm it up, counting covers just the rounds asked for, and the relay ends before its profile is
// read. An early return leaves the reason in `failure`.
Count measure(const Scenario& scenario, int rounds, const std::string& program,
              const std::function<std::vector<std::string>(std::uint16_t)>& arguments,
              const std::string& outFile) {
    Count count;
    const auto target = CallgrindTarget::start(program, arguments, outFile);
    if (!target) {
        count.failure = "could not start " + program + " under callgrind (" + outFile + ".log)";
        return count;
    }
    {
        // The inner block ends the life of `load`, and with it the terminals, before the relay is
        // stopped.
        LockStep load(scenario, target->port(), target->pid());
        if (!load.connect() || !load.run(kWarmupRounds)) {
            count.failure = load.failure();
            return count;
        }
        // The load's heartbeat count runs on from the warm-up, so the difference is what belongs
        // to the counted stretch: 3 before and 5 after give 2.
        const std::uint64_t heartbeatsBefore = load.heartbeats();
        if (!target->instrument(true)) {
            count.failure = "callgrind_control could not switch the counting on";
            return count;
        }
        // The outcome is held back until counting has been switched off, so that happens after a
        // failed run as well.
        const bool ran = load.run(rounds);
        target->instrument(false);
        if (!ran) {
            count.failure = load.failure();
            return count;
        }
        count.heartbeats = load.heartbeats() - heartbeatsBefore;
        // Lock-step rounds have a known number of deliveries, so they are multiplied rather than
        // counted: 100 rounds of 20 deliveries make 2,000.
        count.deliveries = std::uint64_t(rounds) * std::uint64_t(load.deliveriesPerRound());
    }
    // The terminals have gone before the relay ends; neither is counted.
    const std::optional<std::uint64_t> instructions = target->stopAndCount();
    // The instructions then stay 0, and the failure text keeps that 0 from being printed as a
    // result.
    if (!instructions) count.failure = "no profile in " + outFile;
    count.instructions = instructions.value_or(0);
    return count;
}

// `ceiling` is the count to divide by, or nullptr for a relay that is itself a ceiling; its share
// column then stays empty.
void printRow(const std::string& scenario, const char* relay, const Count& count,
              const Count* ceiling) {
    if (!count.failure.empty()) {
        std::printf("| %s | %s | failed: %s | | | | |\n", scenario.c_str(), relay,
                    count.failure.c_str());
        return;
    }
    std::string share;
    // A failed or empty ceiling leaves the share blank instead of dividing by zero. A server at
    // 30,000 per delivery over a ceiling at 12,000 prints 2.50.
    if (ceiling != nullptr && ceiling->failure.empty() && ceiling->perDelivery() > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", count.perDelivery() / ceiling->perDelivery());
        share = text;
    }
    std::printf("| %s | %s | %s | %s | %s | %s | %llu |\n", scenario.c_str(), relay,
                withThousands(double(count.deliveries)).c_str(),
                withThousands(double(count.instructions)).c_str(),
                withThousands(count.perDelivery()).c_str(), share.c_str(),
                (unsigned long long)count.heartbeats);
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string server;
    std::string forwarder;
    std::string baseline;
    std::string out = ".";
    int orders = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--server") server = argv[i + 1];
        if (option == "--forwarder") forwarder = argv[i + 1];
        if (option == "--baseline") baseline = argv[i + 1];
        // Text that is no number becomes 0 here, which the check below refuses with the usage
        // text.
        if (option == "--orders") orders = std::atoi(argv[i + 1]);
        if (option == "--out") out = argv[i + 1];
    }
    if (server.empty() || forwarder.empty() || orders <= 0) {
        std::fputs(
            "usage: orvo-bench-instructions --server PATH --forwarder PATH [--orders N] "
            "[--out DIR] [--baseline BUILD_DIR]\n",
            stderr);
        return 2;
    }

    std::error_code error;
    std::filesystem::create_directories(out, error);

    // Each server follows the ceiling it is compared with. A baseline is another build, such as
    // the commit before a change, counted in the same run.
    struct Relay {
        std::string name;
        std::string program;
        bool isServer;
    };
    std::vector<Relay> relays;
    if (!baseline.empty()) {
        // `baseline` is a build directory here, so both programs are looked for at fixed places
        // inside it.
        relays.push_back({"baseline ceiling", baseline + "/bench/orvo-bench-forwarder", false});
        relays.push_back({"baseline server", baseline + "/orvo-server", true});
    }
    relays.push_back({"ceiling", forwarder, false});
    relays.push_back({"server", server, true});

    struct Row {
        Scenario scenario;
        int rounds;
        // Parallel to `relays`: the printing below pairs the two by index, so both must keep the
        // same order.
        std::vector<Count> counts;  // one per relay
    };
    std::vector<Row> rows;
    for (const Scenario& scenario : relayScenarios()) {
        // Only these two scenarios are run in lock-step; the rest of relayScenarios() is passed
        // over.
        if (scenario.name != "a" && scenario.name != "b") continue;
        // Each sender gives one order per round, so the division keeps the total near `orders`:
        // 2,000 orders from 30 senders make 66 rounds, or 1,980 orders. With more senders than
        // orders, one round still runs.
        const int rounds = std::max(1, orders / scenario.senders);
        // Progress goes to stderr, which leaves stdout with the report alone.
        std::fprintf(stderr, "scenario %s: %s, %d rounds in lock-step\n", scenario.name.c_str(),
                     scenario.description.c_str(), rounds);
        using Arguments = std::function<std::vector<std::string>(std::uint16_t)>;
        // The lambda refers to this iteration's `scenario`, so it must not be kept beyond the loop
        // body.
        const Arguments forwarderArguments = [&](std::uint16_t port) {
            return std::vector<std::string>{"--port", std::to_string(port), "--route",
                                            scenario.senderCode + "=" + scenario.receiverCode};
        };
        const Arguments serverArguments = [](std::uint16_t port) {
            return std::vector<std::string>{"--headless", "--port", std::to_string(port)};
        };
        Row row{scenario, rounds, {}};
        for (const Relay& relay : relays) {
            std::string file = relay.name;
            // The profile's name is built from scenario and relay, such as
            // a-baseline-server.callgrind. Relay names must differ, or one profile would replace
            // another.
            std::ranges::replace(file, ' ', '-');
            row.counts.push_back(measure(scenario, rounds, relay.program,
                                         relay.isServer ? serverArguments : forwarderArguments,
                                         out + "/" + scenario.name + "-" + file + ".callgrind"));
        }
        rows.push_back(std::move(row));
    }

    std::printf("Instructions per delivery (callgrind), %s\n\n", timeAndMachine().c_str());
    std::printf(
        "| scenario | relay | deliveries | instructions | per delivery | server/ceiling | "
        "heartbeats meanwhile |\n|---|---|--:|--:|--:|--:|--:|\n");
    // A failure does not cut the table short: the remaining rows are printed, and the exit status
    // then tells that something failed.
    bool failed = false;
    for (const Row& row : rows) {
        for (std::size_t at = 0; at < relays.size(); ++at) {
            const Count& count = row.counts[at];
            // A server was pushed right after its ceiling, so the ceiling is at `at - 1`; the
            // first relay is a ceiling, so the index does not go below 0. A relay inserted between
            // the two would become the divisor.
            printRow(row.scenario.name, relays[at].name.c_str(), count,
                     relays[at].isServer ? &row.counts[at - 1] : nullptr);
            failed = failed || !count.failure.empty();
        }
    }
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf(
            "%s: %s; %d rounds of %d order%s, each sent once the last had arrived and the "
            "relay waited again, %d-byte frames\n",
            row.scenario.name.c_str(), row.scenario.description.c_str(), row.rounds,
            row.scenario.senders, row.scenario.senders == 1 ? "" : "s (one per sender)",
            row.scenario.frameBytes);
    }
    if (!baseline.empty()) std::printf("\nBaseline: the build in %s\n", baseline.c_str());
    std::printf("\nProfiles of the counted stretch: %s/<scenario>-<relay>.callgrind\n",
                out.c_str());
    return failed ? 1 : 0;
}
