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
    // A file written in place goes through the stream, where its owner reads it back.
    bool writeInPlace(std::string_view text) {
        const std::size_t written = std::fwrite(text.data(), 1, text.size(), stream);
        return std::fflush(stream) == 0 && written == text.size();
    }

    std::FILE* stream;
    std::mutex mutex;
    std::condition_variable changed;
    std::string queued;
    std::size_t lostLines = 0;
    bool stopping = false;
    bool writerWaiting = false;
    bool idle = true;
    bool inPlace = false;
};

void LogWriter::State::run() {
    std::string text;
    std::unique_lock lock(mutex);
    while (true) {
        if (queued.empty() && !stopping) {
            writerWaiting = true;
            changed.wait(lock, [&] { return stopping || !queued.empty(); });
            writerWaiting = false;
            // Lines of the next events join these for a moment, so that a busy relay wakes
            // this thread about once per gathering time instead of once per event.
            lock.unlock();
            std::this_thread::sleep_for(kGatheringTime);
            lock.lock();
        }
        if (queued.empty()) break;
        text.clear();
        const std::size_t lost = std::exchange(lostLines, 0);
        if (lost > 0) {
            text.append(timeOfDay())
                .append("진단 로그 ")
                .append(std::to_string(lost))
                .append("줄 유실 (출력이 막히거나 느림)\n");
        }
        if (text.empty()) {
            text.swap(queued);
        } else {
            text.append(queued);
        }
        queued.clear();
        if (queued.capacity() > kMaxQueuedBytes) std::string().swap(queued);
        idle = false;
        lock.unlock();
        const bool written = writeToDescriptor(stream, text);
        lock.lock();
        idle = true;
        // Lines the stream refused are lost as well; the count is told once it takes text again.
        if (!written) lostLines += countLines(text) - (lost > 0 ? 1 : 0) + lost;
        changed.notify_all();
    }
    idle = true;
    changed.notify_all();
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
    state_->changed.notify_all();
    // What is queued still goes out, unless the stream does not take it within the grace time.
    state_->changed.wait_for(lock, kGraceOnExit,
                             [&] { return state_->queued.empty() && state_->idle; });
}

void LogWriter::push(std::string_view lines) {
    if (lines.empty()) return;
    const std::lock_guard lock(state_->mutex);
    if (state_->inPlace) {
        state_->writeInPlace(lines);
        return;
    }
    if (state_->queued.size() + lines.size() > kMaxQueuedBytes) {
        state_->lostLines += countLines(lines);
        return;
    }
    state_->queued.append(lines);
    if (state_->writerWaiting) state_->changed.notify_one();
}

}  // namespace orvo
