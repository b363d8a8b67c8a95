#pragma once

#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

#include "log/technician_event_sink.h"

namespace orvo::test {

// "8 warning | <line> | NAME=value | ...": an event as tests compare it.
inline QString describeEvent(const TechnicianEvent& event) {
    static const char* const kLevels[] = {"error", "warning", "notice", "info"};
    QString text = QString::number(int(event.kind)) + ' ' +
                   QString::fromLatin1(kLevels[int(levelOf(event.kind))]) + " | " +
                   QString::fromStdString(event.line);
    for (const TechnicianEventField& field : event.fields)
        text += " | " + QString::fromUtf8(field.name.data(), qsizetype(field.name.size())) + '=' +
                QString::fromStdString(field.value);
    return text;
}

inline QStringList describeEvents(const std::vector<TechnicianEvent>& events) {
    QStringList described;
    for (const TechnicianEvent& event : events) described << describeEvent(event);
    return described;
}

// A sink that keeps what it is handed, from any thread.
class RecordingEventSink : public TechnicianEventSink {
  public:
    struct Behaviour {
        bool replacesStandardError = false;
        bool takes = true;  // what report() answers
    };
    RecordingEventSink() = default;
    explicit RecordingEventSink(Behaviour behaviour) : behaviour_(behaviour) {}

    bool replacesStandardError() const override { return behaviour_.replacesStandardError; }
    bool report(const TechnicianEvent& event) override {
        const std::lock_guard lock(mutex_);
        events_.push_back(event);
        return behaviour_.takes;
    }

    std::vector<TechnicianEvent> events() const {
        const std::lock_guard lock(mutex_);
        return events_;
    }
    QStringList described() const { return describeEvents(events()); }

  private:
    Behaviour behaviour_;
    mutable std::mutex mutex_;
    std::vector<TechnicianEvent> events_;
};

}  // namespace orvo::test
