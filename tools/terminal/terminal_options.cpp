#include "terminal/terminal_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace orvo::terminal {
namespace {

bool parsePort(std::string_view text, std::uint16_t& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool parseSeconds(const std::string& text, double& seconds) {
    try {
        std::size_t used = 0;
        seconds = std::stod(text, &used);
        return used == text.size() && std::isfinite(seconds) && seconds >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

ParsedOptions parseTerminalOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    TerminalOptions& options = parsed.options;
    std::vector<std::string> positional;
    bool waitGiven = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || !argument.starts_with("--")) {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            options.help = true;
            return parsed;
        } else if (argument == "--raw") {
            options.raw = true;
        } else if (argument == "--quiet-heartbeat") {
            options.quietHeartbeat = true;
        } else if (argument == "--host" || argument == "--port" || argument == "--product" ||
                   argument == "--device" || argument == "--wait") {
            if (i + 1 >= arguments.size()) {
                parsed.error = argument + " needs a value";
                return parsed;
            }
            const std::string& value = arguments[++i];
            if (argument == "--port") {
                if (!parsePort(value, options.port)) {
                    parsed.error = "--port needs a number from 1 to 65535, not \"" + value + "\"";
                    return parsed;
                }
            } else if (argument == "--wait") {
                waitGiven = true;
                if (!parseSeconds(value, options.waitSeconds)) {
                    parsed.error = "--wait needs a number of seconds, not \"" + value + "\"";
                    return parsed;
                }
            } else if (value.empty()) {
                parsed.error = argument + " needs a non-empty value";
                return parsed;
            } else if (argument == "--host") {
                options.host = value;
            } else if (argument == "--product") {
                options.productCode = value;
            } else {
                options.deviceId = value;
            }
        } else {
            parsed.error = "unknown option \"" + argument + "\"";
            return parsed;
        }
    }

    if (positional.empty()) {
        parsed.error = "missing command: listen or send";
        return parsed;
    }
    if (positional[0] == "listen") {
        options.command = Command::listen;
        if (positional.size() > 1) {
            parsed.error = "listen takes no message, found \"" + positional[1] + "\"";
            return parsed;
        }
        if (options.raw || waitGiven) {
            parsed.error = std::string(options.raw ? "--raw" : "--wait") + " applies to send only";
            return parsed;
        }
    } else if (positional[0] == "send") {
        options.command = Command::send;
        if (positional.size() != 2) {
            parsed.error = positional.size() < 2 ? "send needs the message to send"
                                                 : "send takes one message; quote the JSON";
            return parsed;
        }
        options.message = positional[1];
    } else {
        parsed.error = "unknown command \"" + positional[0] + "\": use listen or send";
        return parsed;
    }
    // A raw send does not register, so it needs no identity.
    if (!(options.command == Command::send && options.raw)) {
        if (options.productCode.empty() || options.deviceId.empty()) {
            parsed.error = "--product and --device are required to register";
            return parsed;
        }
    }
    return parsed;
}

std::string usageText() {
    return "Usage: orvo-terminal [--host H] [--port N] --product CODE --device ID listen\n"
           "       orvo-terminal [--host H] [--port N] --product CODE --device ID [--wait S] "
           "send JSON\n"
           "       orvo-terminal [--host H] [--port N] [--wait S] --raw send TEXT\n"
           "\n"
           "Acts as a store terminal towards the order server.\n"
           "\n"
           "  listen             register and print every message received, one JSON object\n"
           "                     per line, until Ctrl+C or until the server closes the "
           "connection\n"
           "  send JSON          register, send one message and print the replies; missing\n"
           "                     \"from_product_code\", \"from_device_id\", \"message_id\" and\n"
           "                     \"message_dt\" are filled in, the given keys keep their order\n"
           "  --host H           server address (default 127.0.0.1)\n"
           "  --port N           server port (default 62345)\n"
           "  --product CODE     product code to register with, such as order_tab or main_pos\n"
           "  --device ID        device id to register with\n"
           "  --wait S           seconds to wait for replies after send (default 2)\n"
           "  --raw              send TEXT byte for byte without registering; nothing is added,\n"
           "                     so write the terminator ^EOM^ where the message should end\n"
           "  --quiet-heartbeat  do not print heartbeats\n"
           "  --help             show this text\n"
           "\n"
           "Each received message is printed as {\"received_at\":TIME,\"message\":OBJECT}; text\n"
           "that is not JSON is printed as {\"received_at\":TIME,\"unparsed\":TEXT}.\n"
           "Exit status: 0 done, 1 connection failed, 2 bad arguments or message.\n";
}

}  // namespace orvo::terminal
