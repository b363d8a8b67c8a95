#pragma once

#include <cstdio>
#include <vector>

#include "load_run.h"
#include "scenario.h"

namespace orvo::bench {

// One scenario run against the minimal forwarder (the ceiling) and against the order server,
// and against another build of it when one is given.
struct ScenarioResults {
    Scenario scenario;
    RunResult ceiling;
    RunResult server;
    RunResult baseline;
    bool hasBaseline = false;
};

// The machine, the table with the server's figures beside the ceiling's and as ratios of them,
// and the targets met or missed.
void printResults(const std::vector<ScenarioResults>& results, std::FILE* out);

}  // namespace orvo::bench
