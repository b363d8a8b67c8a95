#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

#include "net/transport_host.h"

namespace orvo::test {

// A transport's host without a loop: the real clock, and a record of the lines, the pass ends
// asked for and the log's flushes.
class RecordingTransportHost final : public TransportHost {
  public:
    Clock::time_point now() const override { return Clock::now(); }
    void postPendingWork() override {}
    void askForPassEnd() override { ++passEndsAsked; }
    void watchDeadlines(bool) override {}
    void log(std::string_view line) override { lines << QString::fromUtf8(line); }
    void logEvent(const TechnicianEvent& event) override { log(event.line); }
    void flushLog() override { ++logFlushes; }
    void stateChanged() override {}

    QStringList lines;
    int passEndsAsked = 0;
    int logFlushes = 0;
};

}  // namespace orvo::test
