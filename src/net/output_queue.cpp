#include "net/output_queue.h"

#include <memory>
#include <string>

namespace orvo {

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
    chunks_.push_back({std::move(bytes), 0});
}

void OutputQueue::pushCopy(std::string_view bytes) {
    if (!bytes.empty()) push(std::make_shared<const std::string>(bytes));
}

std::string_view OutputQueue::front() const {
    const Chunk& chunk = chunks_.front();
    return std::string_view(*chunk.bytes).substr(chunk.sent);
}

void OutputQueue::consume(std::size_t count) {
    while (count > 0 && !chunks_.empty()) {
        Chunk& chunk = chunks_.front();
        const std::size_t taken = std::min(count, chunk.bytes->size() - chunk.sent);
        chunk.sent += taken;
        bytes_ -= taken;
        count -= taken;
        if (chunk.sent < chunk.bytes->size()) break;
        memory_->release(chunk.bytes);
        chunks_.pop_front();
    }
}

void OutputQueue::clear() {
    for (const Chunk& chunk : chunks_) memory_->release(chunk.bytes);
    chunks_.clear();
    bytes_ = 0;
}

}  // namespace orvo
