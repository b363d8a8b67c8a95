#pragma once

#include <string>
#include <vector>

namespace orvo::bench {

// One load: who sends what to whom, and for how long it is measured.
struct Scenario {
    std::string name;         // "a" .. "e"
    std::string description;  // one line for the table
    std::string command;      // the relayed command the senders use
    std::string senderCode;
    int senders = 1;
    std::string toProductCode;
    std::string receiverCode;  // the terminals registered to receive
    int receivers = 1;
    // Every product code the relay delivers the command to; the sender's own code may be one.
    std::vector<std::string> deliveredTo;
    int inFlight = 64;  // per sender: messages sent and not yet delivered to every receiver
    // Paced: each sender sends this many messages a second, each when it is due, instead of
    // keeping `inFlight` under way; the better run is then the one with the lower p99.
    int messagesPerSecond = 0;
    int frameBytes = 256;
    int idleTerminals = 0;  // registered beforehand, receiving only heartbeats
    double warmupSeconds = 1.0;
    double measureSeconds = 4.0;
    // Runs against each relay, alternating; the best run of each counts, which keeps the noise
    // of other work on a shared machine out of the ratio.
    int rounds = 3;
};

// The five loads of the relay benchmark.
std::vector<Scenario> relayScenarios();

}  // namespace orvo::bench
