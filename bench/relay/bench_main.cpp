// orvo-bench-relay --server PATH --forwarder PATH [--scenarios abcde] [--baseline PATH]
// Runs each relay scenario against the minimal forwarder and against the order server (and
// another build of it, the baseline), one after the other, and prints one table.
#include <cstdio>
#include <string>

#include "load_run.h"
#include "results_table.h"
#include "scenario.h"
#include "socket_io.h"
#include "target_process.h"

namespace {

using namespace orvo::bench;

std::string joined(const std::vector<std::string>& codes) {
    std::string text;
    for (const std::string& code : codes) text += (text.empty() ? "" : ",") + code;
    return text;
}

RunResult measure(const Scenario& scenario, const std::string& program,
                  const std::function<std::vector<std::string>(std::uint16_t)>& arguments) {
    const auto target = TargetProcess::start(program, arguments);
    if (!target) {
        RunResult failed;
        failed.failure = "could not start " + program;
        return failed;
    }
    return LoadRun(scenario, *target).run();
}

bool faulty(const RunResult& run) {
    return !run.failure.empty() || run.lost > 0 || run.outOfOrder > 0 || run.misdelivered > 0;
}

// A faulty run always shows; otherwise the faster one is kept, or for a paced load the one
// with the lower p99.
void keepBetter(const Scenario& scenario, RunResult& kept, RunResult run, bool firstRound) {
    const bool better = scenario.messagesPerSecond > 0
                            ? run.p99Micros < kept.p99Micros
                            : run.messagesPerSecond > kept.messagesPerSecond;
    if (firstRound || (!faulty(kept) && (faulty(run) || better))) kept = std::move(run);
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string server;
    std::string forwarder;
    std::string baseline;
    std::string chosen = "abcde";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--server") server = argv[i + 1];
        if (option == "--forwarder") forwarder = argv[i + 1];
        if (option == "--scenarios") chosen = argv[i + 1];
        if (option == "--baseline") baseline = argv[i + 1];
    }
    if (server.empty() || forwarder.empty()) {
        std::fputs(
            "usage: orvo-bench-relay --server PATH --forwarder PATH [--scenarios abcde] "
            "[--baseline PATH]\n",
            stderr);
        return 2;
    }
    if (raiseOpenFileLimit() < 10'100 && chosen.find('d') != std::string::npos) {
        std::fputs("orvo-bench-relay: scenario d needs an open-file limit above 10,100\n", stderr);
        return 1;
    }

    std::vector<ScenarioResults> results;
    for (const Scenario& scenario : relayScenarios()) {
        if (chosen.find(scenario.name) == std::string::npos) continue;
        std::fprintf(stderr, "scenario %s: %s\n", scenario.name.c_str(),
                     scenario.description.c_str());
        ScenarioResults result{scenario, {}, {}, {}, !baseline.empty()};
        const auto forwarderArguments = [&](std::uint16_t port) {
            return std::vector<std::string>{
                "--port", std::to_string(port), "--route",
                scenario.senderCode + "=" + joined(scenario.deliveredTo)};
        };
        const auto serverArguments = [](std::uint16_t port) {
            return std::vector<std::string>{"--headless", "--port", std::to_string(port)};
        };
        for (int round = 0; round < scenario.rounds; ++round) {
            keepBetter(scenario, result.ceiling, measure(scenario, forwarder, forwarderArguments),
                       round == 0);
            if (result.hasBaseline)
                keepBetter(scenario, result.baseline, measure(scenario, baseline, serverArguments),
                           round == 0);
            keepBetter(scenario, result.server, measure(scenario, server, serverArguments),
                       round == 0);
        }
        results.push_back(std::move(result));
    }
    printResults(results, stdout);
}
