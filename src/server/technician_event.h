#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// The happenings a store's technician acts on. Each is a diagnostic line as well, and also goes
// where the platform's own tools look (the Windows Event Log, systemd's journal). The number is
// the event's id there (the Windows event id); a shipped number keeps its meaning for good, and a
// new kind takes the next one.
enum class TechnicianEventKind : std::uint16_t {
    relayStarted = 1,
    relayStopped = 2,
    portUnavailable = 3,
    mainPosGone = 4,  // the last main POS left while other terminals stay registered
    mainPosBack = 5,  // a main POS registered after that
    acceptingPaused = 6,
    acceptingResumed = 7,
    terminalCutOff = 8,
    knownDevicesUnusable = 9,
    linesLost = 10,
};

inline constexpr TechnicianEventKind kTechnicianEventKinds[] = {
    TechnicianEventKind::relayStarted,         TechnicianEventKind::relayStopped,
    TechnicianEventKind::portUnavailable,      TechnicianEventKind::mainPosGone,
    TechnicianEventKind::mainPosBack,          TechnicianEventKind::acceptingPaused,
    TechnicianEventKind::acceptingResumed,     TechnicianEventKind::terminalCutOff,
    TechnicianEventKind::knownDevicesUnusable, TechnicianEventKind::linesLost,
};

// How urgent, in the syslog's words; Windows has error, warning and information.
enum class TechnicianEventLevel { error, warning, notice, info };

constexpr TechnicianEventLevel levelOf(TechnicianEventKind kind) {
    switch (kind) {
        case TechnicianEventKind::portUnavailable:
        case TechnicianEventKind::knownDevicesUnusable:
            return TechnicianEventLevel::error;
        case TechnicianEventKind::mainPosGone:
        case TechnicianEventKind::acceptingPaused:
        case TechnicianEventKind::terminalCutOff:
        case TechnicianEventKind::linesLost:
            return TechnicianEventLevel::warning;
        case TechnicianEventKind::relayStarted:
        case TechnicianEventKind::relayStopped:
        case TechnicianEventKind::mainPosBack:
            return TechnicianEventLevel::notice;
        case TechnicianEventKind::acceptingResumed:
            break;
    }
    return TechnicianEventLevel::info;
}

// The names of the fields an event carries where they apply, as the journal shows them.
namespace event_field {
inline constexpr std::string_view port = "PORT";  // the relay's own listening port
inline constexpr std::string_view version = "VERSION";
inline constexpr std::string_view terminalAddress = "TERMINAL_ADDRESS";  // without its port
inline constexpr std::string_view productCode = "PRODUCT_CODE";
inline constexpr std::string_view deviceId = "DEVICE_ID";
inline constexpr std::string_view reason = "REASON";
inline constexpr std::string_view knownDevicesFile = "KNOWN_DEVICES_FILE";
inline constexpr std::string_view lostLines = "LOST_LINES";
}  // namespace event_field

struct TechnicianEventField {
    std::string_view name;  // one of event_field
    std::string value;

    bool operator==(const TechnicianEventField&) const = default;
};

struct TechnicianEvent {
    TechnicianEventKind kind;
    std::string line;  // the diagnostic line that tells it, without its line break
    std::vector<TechnicianEventField> fields;

    TechnicianEvent& with(std::string_view name, std::string value) {
        fields.push_back({name, std::move(value)});
        return *this;
    }
};

}  // namespace orvo
