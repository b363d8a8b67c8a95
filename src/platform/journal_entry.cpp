#include "platform/journal_entry.h"

namespace orvo {
namespace {

// syslog(3) priorities.
char priorityOf(TechnicianEventLevel level) {
    switch (level) {
        case TechnicianEventLevel::error:
            return '3';
        case TechnicianEventLevel::warning:
            return '4';
        case TechnicianEventLevel::notice:
            return '5';
        case TechnicianEventLevel::info:
            break;
    }
    return '6';
}

}  // namespace

std::string_view journalMessageId(TechnicianEventKind kind) {
    switch (kind) {
        case TechnicianEventKind::relayStarted:
            return "48bfecf1f3904482bd775fb62e463303";
        case TechnicianEventKind::relayStopped:
            return "d59b5a5c306049028f2809e6bc036aa0";
        case TechnicianEventKind::portUnavailable:
            return "67fd47b1208540c8a6164d293c61740e";
        case TechnicianEventKind::mainPosGone:
            return "4612889e61b6423b88bbb9f0383f2b95";
        case TechnicianEventKind::mainPosBack:
            return "cd1f783b6f674ec7a7eb250534299490";
        case TechnicianEventKind::acceptingPaused:
            return "2c56a784e7e442e18fe6c44a19288a5d";
        case TechnicianEventKind::acceptingResumed:
            return "474c92ce0dad4e0cb03e7ad9f0fe6807";
        case TechnicianEventKind::terminalCutOff:
            return "9a116018c53b45eea48bf820583b2e66";
        case TechnicianEventKind::knownDevicesUnusable:
            return "4c44697c893f4b838bab9c6963b9bd9e";
        case TechnicianEventKind::linesLost:
            break;
    }
    return "e33f80ac56074f2cbc54db0336c6cd68";
}

std::vector<std::string> journalEntry(const TechnicianEvent& event) {
    std::vector<std::string> entry;
    entry.reserve(4 + event.fields.size());
    entry.push_back("MESSAGE=" + event.line);
    entry.push_back("MESSAGE_ID=" + std::string(journalMessageId(event.kind)));
    entry.push_back(std::string("PRIORITY=") + priorityOf(levelOf(event.kind)));
    entry.push_back("SYSLOG_IDENTIFIER=orvo-server");
    for (const TechnicianEventField& field : event.fields)
        entry.push_back(std::string(field.name) + "=" + field.value);
    return entry;
}

}  // namespace orvo
