#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::terminal {

enum class Command { listen, send };

struct TerminalOptions {
    Command command = Command::listen;
    std::string host = "127.0.0.1";
    std::uint16_t port = 62345;
    std::string productCode;
    std::string deviceId;
    std::string message;  // send: the JSON object, or with --raw the exact bytes to write
    bool raw = false;
    bool quietHeartbeat = false;
    double waitSeconds = 2.0;
    bool help = false;
};

struct ParsedOptions {
    TerminalOptions options;
    std::string error;  // one line; empty when the arguments are usable
};

// Reads the arguments after the program name. Options may stand before or after the command;
// "--" ends the options, so that a raw text may begin with "--".
ParsedOptions parseTerminalOptions(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace orvo::terminal
