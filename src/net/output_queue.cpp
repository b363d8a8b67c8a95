#include "net/output_queue.h"

#include <algorithm>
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
    const Chunk& chunk = chunks_[first_];
    return std::string_view(*chunk.bytes).substr(chunk.sent);
}

void OutputQueue::consume(std::size_t count) {
    while (count > 0 && !empty()) {
        Chunk& chunk = chunks_[first_];
        const std::size_t taken = std::min(count, chunk.bytes->size() - chunk.sent);
        chunk.sent += taken;
        bytes_ -= taken;
        count -= taken;
        if (chunk.sent < chunk.bytes->size()) break;
        memory_->release(chunk.bytes);
        chunk.bytes.reset();
        ++first_;
    }
    if (empty()) clear();
}

void OutputQueue::clear() {
    for (std::size_t at = first_; at < chunks_.size(); ++at) memory_->release(chunks_[at].bytes);
    std::vector<Chunk>().swap(chunks_);
    first_ = 0;
    bytes_ = 0;
}

}  // namespace orvo
