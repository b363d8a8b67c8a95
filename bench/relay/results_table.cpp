#include "results_table.h"

#include <string>

#include "report_text.h"

namespace orvo::bench {
namespace {

double ratio(double server, double ceiling) {
    return ceiling > 0 ? server / ceiling : 0;
}

void printRow(std::FILE* out, const std::string& scenario, const char* relay,
              const RunResult& run) {
    if (!run.failure.empty()) {
        std::fprintf(out, "| %s | %s | failed: %s | | | | | | | | | |\n", scenario.c_str(), relay,
                     run.failure.c_str());
        return;
    }
    std::fprintf(
        out,
        "| %s | %s | %s | %.1f | %llu | %llu | %llu | %llu | %llu | %.1f | %.0f%% | %.0f%% |\n",
        scenario.c_str(), relay, withThousands(run.messagesPerSecond).c_str(),
        run.megabytesPerSecond, (unsigned long long)run.p50Micros,
        (unsigned long long)run.p99Micros, (unsigned long long)run.maxMicros,
        (unsigned long long)run.lost, (unsigned long long)run.outOfOrder,
        double(run.residentBytes) / 1e6, run.relayCpu * 100, run.generatorCpu * 100);
}

void printRatios(std::FILE* out, const std::string& scenario, const char* relay, const RunResult& s,
                 const RunResult& c) {
    std::fprintf(out, "| %s | %s | %.2f | %.2f | %.1f | %.1f | %.1f | | | %.1f | | |\n",
                 scenario.c_str(), relay, ratio(s.messagesPerSecond, c.messagesPerSecond),
                 ratio(s.megabytesPerSecond, c.megabytesPerSecond),
                 ratio(double(s.p50Micros), double(c.p50Micros)),
                 ratio(double(s.p99Micros), double(c.p99Micros)),
                 ratio(double(s.maxMicros), double(c.maxMicros)),
                 ratio(double(s.residentBytes), double(c.residentBytes)));
}

// The share of the ceiling's msg/s the server must reach, per throughput scenario.
double wantedShare(const std::string& scenario) {
    if (scenario == "b") return 0.7;
    if (scenario == "c") return 0.8;
    return 0.9;
}

constexpr double kMostBytesPerIdleTerminal = 0.9 * 1024;
constexpr double kMostP99OfCeiling = 1.2;

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

}  // namespace

void printResults(const std::vector<ScenarioResults>& results, std::FILE* out) {
    std::fprintf(out, "Relay benchmark, %s\n\n", timeAndMachine().c_str());
    std::fprintf(out,
                 "| scenario | relay | msg/s | MB/s | p50 us | p99 us | max us | lost | "
                 "out of order | RSS MB | relay CPU | load CPU |\n"
                 "|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const ScenarioResults& result : results) {
        const std::string& name = result.scenario.name;
        printRow(out, name, "ceiling", result.ceiling);
        if (result.hasBaseline) printRow(out, name, "baseline", result.baseline);
        printRow(out, name, "server", result.server);
        if (result.hasBaseline)
            printRatios(out, name, "baseline/ceiling", result.baseline, result.ceiling);
        printRatios(out, name, "server/ceiling", result.server, result.ceiling);
    }
    std::fprintf(out, "\n");
    for (const ScenarioResults& result : results) {
        const Scenario& scenario = result.scenario;
        if (scenario.messagesPerSecond > 0) {
            std::fprintf(out, "%s: %s; %d-byte frames, lowest p99 of %d\n", scenario.name.c_str(),
                         scenario.description.c_str(), scenario.frameBytes, scenario.rounds);
        } else {
            std::fprintf(out, "%s: %s; %d in flight per sender, %d-byte frames, best of %d\n",
                         scenario.name.c_str(), scenario.description.c_str(), scenario.inFlight,
                         scenario.frameBytes, scenario.rounds);
        }
    }

    std::fprintf(out, "\nTargets:\n");
    const ScenarioResults* oneToOne = nullptr;
    std::string faults;
    for (const ScenarioResults& result : results) {
        for (const auto& [relay, run] :
             {std::pair{"ceiling", &result.ceiling}, std::pair{"baseline", &result.baseline},
              std::pair{"server", &result.server}}) {
            if (run->failure.empty() && run->lost == 0 && run->outOfOrder == 0 &&
                run->misdelivered == 0)
                continue;
            faults += " " + result.scenario.name + " " + relay + " (" + std::to_string(run->lost) +
                      " lost, " + std::to_string(run->outOfOrder) + " out of order, " +
                      std::to_string(run->misdelivered) + " misdelivered" +
                      (run->failure.empty() ? "" : ", " + run->failure) + ")";
        }
        const std::string& name = result.scenario.name;
        const double share =
            ratio(result.server.messagesPerSecond, result.ceiling.messagesPerSecond);
        if (name == "a") oneToOne = &result;
        if (result.scenario.messagesPerSecond > 0) {
            const double p99 =
                ratio(double(result.server.p99Micros), double(result.ceiling.p99Micros));
            std::fprintf(out, "- %s: server's p99 %.2f times the ceiling's (at most %.1f): %s\n",
                         name.c_str(), p99, kMostP99OfCeiling, verdict(p99 <= kMostP99OfCeiling));
        } else {
            const double wanted = wantedShare(name);
            std::fprintf(out, "- %s: server at %.2f of the ceiling's msg/s (at least %.2f): %s\n",
                         name.c_str(), share, wanted, verdict(share >= wanted));
        }
        if (name == "d") {
            if (oneToOne != nullptr) {
                const double change =
                    ratio(result.server.messagesPerSecond, oneToOne->server.messagesPerSecond) - 1;
                std::fprintf(out,
                             "- d: server msg/s %+.0f%% against a without idle terminals "
                             "(within 10%%): %s\n",
                             change * 100, verdict(change >= -0.10));
                const double shareOfA =
                    ratio(oneToOne->server.messagesPerSecond, oneToOne->ceiling.messagesPerSecond);
                std::fprintf(out,
                             "- d: the same as shares of each run's ceiling, which takes the "
                             "machine's drift out: %.2f against %.2f (%+.0f%%)\n",
                             share, shareOfA, (ratio(share, shareOfA) - 1) * 100);
            }
            std::fprintf(out,
                         "- d: resident memory per idle registered terminal: server %.2f KB, "
                         "ceiling %.2f KB",
                         result.server.bytesPerIdleTerminal / 1024,
                         result.ceiling.bytesPerIdleTerminal / 1024);
            if (result.hasBaseline)
                std::fprintf(out, ", baseline %.2f KB",
                             result.baseline.bytesPerIdleTerminal / 1024);
            std::fprintf(out, " (at most %.1f KB): %s\n", kMostBytesPerIdleTerminal / 1024,
                         verdict(result.server.bytesPerIdleTerminal <= kMostBytesPerIdleTerminal));
            std::fprintf(
                out, "- d: heartbeat reached all %d idle terminals: server %s, ceiling %s\n",
                result.scenario.idleTerminals, result.server.idleHeartbeatsSeen ? "yes" : "NO",
                result.ceiling.idleHeartbeatsSeen ? "yes" : "NO");
        }
    }
    std::fprintf(out, "- no message lost, out of order or misdelivered: %s%s\n",
                 verdict(faults.empty()), faults.c_str());
}

}  // namespace orvo::bench
