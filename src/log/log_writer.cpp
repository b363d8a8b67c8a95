#include "log/log_writer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "log/log_stream.h"
#include "log/time_of_day.h"
#include "log/wake_signal.h"

namespace orvo {
namespace {

constexpr auto kGraceOnExit = std::chrono::milliseconds(500);
constexpr auto kGatheringTime = std::chrono::milliseconds(1);

std::size_t countLines(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

// Shared with the writing thread, which may outlive the LogWriter when its stream blocks.
struct LogWriter::State {
    explicit State(std::FILE* stream) : stream(stream) {}

    void run();
    // Writes the text, each event's line in its place unless a sink that replaces standard error
    // took the event. Returns how many lines did not reach their reader.
    std::size_t deliver(std::string_view text, const std::vector<EventLine>& events,
                        TechnicianEventSink* sink);
    // Returns how many of the text's lines the stream refused. A file written in place goes
    // through the stream, where its owner reads it back.
    std::size_t write(std::string_view text);
    // The line and the event that tell how many lines were lost; returns how many are still
    // untold.
    std::size_t tellLost(std::size_t lost, TechnicianEventSink* sink);

    std::FILE* stream;
    std::mutex mutex;
    WakeSignal work;                  // the writer waits for lines or the stop
    std::condition_variable changed;  // the writer is idle, for the stop's grace time
    std::string queued;
    std::vector<EventLine> queuedEvents;  // within queued
    std::shared_ptr<TechnicianEventSink> sink;
    std::size_t lostLines = 0;
    bool stopping = false;
    bool writerWaiting = false;
    bool idle = true;
    bool inPlace = false;
};

void LogWriter::State::run() {
    std::string text;
    std::vector<EventLine> events;
    std::unique_lock lock(mutex);
    while (true) {
        if (queued.empty() && !stopping) {
            writerWaiting = true;
            lock.unlock();
            work.wait();
            // Lines of the next events join these for a moment, so that a busy relay wakes
            // this thread about once per gathering time instead of once per event.
            std::this_thread::sleep_for(kGatheringTime);
            lock.lock();
            writerWaiting = false;
            continue;
        }
        if (queued.empty()) break;
        text.clear();
        text.swap(queued);
        if (queued.capacity() > kKeptBufferBytes) std::string().swap(queued);
        events.clear();
        events.swap(queuedEvents);
        const std::size_t lost = std::exchange(lostLines, 0);
        const std::shared_ptr<TechnicianEventSink> eventSink = sink;
        idle = false;
        lock.unlock();
        std::size_t unwritten = deliver(text, events, eventSink.get());
        if (text.capacity() > kKeptBufferBytes) std::string().swap(text);
        // Lines lost before are told once what follows them gets through: then their count is
        // known, and a stream that refuses everything does not have it told again and again.
        if (lost > 0) unwritten += unwritten == 0 ? tellLost(lost, eventSink.get()) : lost;
        lock.lock();
        idle = true;
        lostLines += unwritten;
        changed.notify_all();
    }
    idle = true;
    changed.notify_all();
}

std::size_t LogWriter::State::deliver(std::string_view text, const std::vector<EventLine>& events,
                                      TechnicianEventSink* sink) {
    std::size_t unwritten = 0;
    std::size_t from = 0;
    for (const EventLine& line : events) {
        if (sink == nullptr) break;
        if (!sink->replacesStandardError()) {
            sink->report(line.event);
            continue;
        }
        // The lines before it go first: the reader gets them in order.
        unwritten += write(text.substr(from, line.begin - from));
        from = line.begin;
        if (sink->report(line.event)) from = line.end;
    }
    return unwritten + write(text.substr(from));
}

std::size_t LogWriter::State::write(std::string_view text) {
    if (text.empty()) return 0;
    bool written = false;
    if (inPlace) {
        written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
        written = std::fflush(stream) == 0 && written;
    } else {
        written = writeToDescriptor(stream, text);
    }
    return written ? 0 : countLines(text);
}

std::size_t LogWriter::State::tellLost(std::size_t lost, TechnicianEventSink* sink) {
    TechnicianEvent event{TechnicianEventKind::linesLost,
                          "진단 로그 " + std::to_string(lost) + "줄 유실 (출력이 막히거나 느림)",
                          {}};
    event.with(event_field::lostLines, std::to_string(lost));
    const std::string line = timeOfDay() + event.line + "\n";
    std::vector<EventLine> events;
    events.push_back({0, line.size(), std::move(event)});
    return deliver(line, events, sink) == 0 ? 0 : lost;
}

LogWriter::LogWriter(std::FILE* stream, Mode mode) : state_(std::make_shared<State>(stream)) {
    if (mode == Mode::background) {
        std::thread([state = state_] { state->run(); }).detach();
    } else {
        state_->inPlace = true;
    }
}

LogWriter::~LogWriter() {
    std::unique_lock lock(state_->mutex);
    if (state_->inPlace) return;
    state_->stopping = true;
    state_->work.wake();
    // What is queued still goes out, unless the stream does not take it within the grace time.
    state_->changed.wait_for(lock, kGraceOnExit,
                             [&] { return state_->queued.empty() && state_->idle; });
}

void LogWriter::push(std::string_view lines, std::vector<EventLine> events) {
    if (lines.empty()) return;
    std::unique_lock lock(state_->mutex);
    if (state_->inPlace) {
        state_->deliver(lines, events, state_->sink.get());
        return;
    }
    if (state_->queued.size() + lines.size() > kMaxQueuedBytes) {
        state_->lostLines += countLines(lines);
        return;
    }
    for (EventLine& line : events) {
        line.begin += state_->queued.size();
        line.end += state_->queued.size();
        state_->queuedEvents.push_back(std::move(line));
    }
    state_->queued.append(lines);
    // One wake per wait: the pushes that follow before the writer takes the lines add to them.
    const bool wake = std::exchange(state_->writerWaiting, false);
    lock.unlock();
    if (wake) state_->work.wake();
}

void LogWriter::reportEventsTo(std::shared_ptr<TechnicianEventSink> sink) {
    const std::lock_guard lock(state_->mutex);
    state_->sink = std::move(sink);
}

}  // namespace orvo
