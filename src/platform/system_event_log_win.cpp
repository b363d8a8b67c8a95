// The Windows Event Log: the source "orvo-server" of the Application log. The installer registers
// it with the program file as its message file, whose message table (technician_events.mc) has
// one message per event id, the event's line its only insertion string.
#include <windows.h>

#include <string>

#include "platform/system_event_log.h"

namespace orvo {
namespace {

WORD eventTypeOf(TechnicianEventLevel level) {
    switch (level) {
        case TechnicianEventLevel::error:
            return EVENTLOG_ERROR_TYPE;
        case TechnicianEventLevel::warning:
            return EVENTLOG_WARNING_TYPE;
        case TechnicianEventLevel::notice:
        case TechnicianEventLevel::info:
            break;
    }
    return EVENTLOG_INFORMATION_TYPE;
}

std::wstring wideText(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

class EventLogSink final : public TechnicianEventSink {
  public:
    explicit EventLogSink(HANDLE source) : source_(source) {}
    ~EventLogSink() override { DeregisterEventSource(source_); }
    EventLogSink(const EventLogSink&) = delete;
    EventLogSink& operator=(const EventLogSink&) = delete;

    bool replacesStandardError() const override { return false; }

    bool report(const TechnicianEvent& event) override {
        const std::wstring line = wideText(event.line);
        LPCWSTR strings[] = {line.c_str()};
        return ReportEventW(source_, eventTypeOf(levelOf(event.kind)), 0, DWORD(event.kind),
                            nullptr, 1, 0, strings, nullptr) != FALSE;
    }

  private:
    HANDLE source_;
};

}  // namespace

std::shared_ptr<TechnicianEventSink> systemEventLog() {
    const HANDLE source = RegisterEventSourceW(nullptr, L"orvo-server");
    if (source == nullptr) return nullptr;
    return std::make_shared<EventLogSink>(source);
}

}  // namespace orvo
