#include "net/output_queue.h"

#include <algorithm>
#include <memory>
#include <string>

namespace orvo {
namespace {

// Own bytes are added to the last own chunk up to this size; a larger chunk is not grown
// further, so that a long queue is never copied as it grows.
constexpr std::size_t kOwnChunkSize = 64 * 1024;

}  // namespace

void OutputMemory::hold(const SharedBytes& bytes) {
    if (++holders_[bytes.get()] == 1) bytes_ += bytes->size();
}

void OutputMemory::release(const SharedBytes& bytes) {
    const auto found = holders_.find(bytes.get());
    if (found == holders_.end() || --found->second > 0) return;
    holders_.erase(found);
    bytes_ -= bytes->size();
}

void OutputQueue::push(SharedBytes bytes) {
    if (bytes->empty()) return;
    memory_->hold(bytes);
    bytes_ += bytes->size();
    chunks_.push_back({std::move(bytes), {}, 0});
}

void OutputQueue::pushCopy(std::string_view bytes) {
    if (bytes.empty()) return;
    memory_->addOwn(bytes.size());
    bytes_ += bytes.size();
    if (!empty()) {
        Chunk& last = chunks_.back();
        if (!last.shared && last.own.size() + bytes.size() <= kOwnChunkSize) {
            last.own.append(bytes);
            return;
        }
    }
    chunks_.push_back({nullptr, std::string(bytes), 0});
}

std::size_t OutputQueue::gather(std::string_view* pieces, std::size_t most) const {
    std::size_t count = 0;
    for (std::size_t at = first_; at < chunks_.size() && count < most; ++at)
        pieces[count++] = chunks_[at].bytes().substr(chunks_[at].sent);
    return count;
}

void OutputQueue::consume(std::size_t count) {
    while (count > 0 && !empty()) {
        Chunk& chunk = chunks_[first_];
        const std::size_t size = chunk.bytes().size();
        const std::size_t taken = std::min(count, size - chunk.sent);
        chunk.sent += taken;
        bytes_ -= taken;
        count -= taken;
        if (!chunk.shared) memory_->removeOwn(taken);
        if (chunk.sent < size) break;
        if (chunk.shared) memory_->release(chunk.shared);
        chunk = Chunk{};
        ++first_;
    }
    if (empty()) {
        clear();
    } else if (first_ >= 64 && first_ * 2 >= chunks_.size()) {
        // A queue that never empties does not keep its sent chunks.
        chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(first_));
        first_ = 0;
    }
}

void OutputQueue::clear() {
    for (std::size_t at = first_; at < chunks_.size(); ++at) release(chunks_[at]);
    std::vector<Chunk>().swap(chunks_);
    first_ = 0;
    bytes_ = 0;
}

void OutputQueue::release(Chunk& chunk) {
    if (chunk.shared) {
        memory_->release(chunk.shared);
    } else {
        memory_->removeOwn(chunk.own.size() - chunk.sent);
    }
}

}  // namespace orvo
