#include "net/output_queue.h"

#include <algorithm>
#include <memory>
#include <string>

namespace orvo {
namespace {

// Own bytes are added to the last own chunk up to this size; a larger chunk is not grown
// further, so that a long queue is never copied as it grows.
constexpr std::size_t kOwnChunkSize = 64 * 1024;
// What OutputMemory keeps of the storage given back: enough for the queues one pass of a busy
// store writes to, never more than a few hundred KiB.
constexpr std::size_t kSpares = 32;
constexpr std::size_t kSpareChunksCapacity = 16;
constexpr std::size_t kSpareOwnCapacity = 8 * 1024;

}  // namespace

void OutputMemory::hold(const SharedBytes& bytes) {
    if (const auto found = holders_.find(bytes.get()); found != holders_.end()) {
        ++found->second;
        return;
    }
    if (spareHolders_.empty()) {
        holders_.emplace(bytes.get(), 1);
    } else {
        Holders::node_type node = std::move(spareHolders_.back());
        spareHolders_.pop_back();
        node.key() = bytes.get();
        node.mapped() = 1;
        holders_.insert(std::move(node));
    }
    bytes_ += bytes->size();
}

void OutputMemory::release(const SharedBytes& bytes) {
    const auto found = holders_.find(bytes.get());
    if (found == holders_.end() || --found->second > 0) return;
    if (spareHolders_.size() < kSpares) {
        spareHolders_.push_back(holders_.extract(found));
    } else {
        holders_.erase(found);
    }
    bytes_ -= bytes->size();
}

std::vector<OutputChunk> OutputMemory::takeChunks() {
    std::vector<OutputChunk> chunks;
    if (!spareChunks_.empty()) {
        chunks.swap(spareChunks_.back());
        spareChunks_.pop_back();
    }
    return chunks;
}

std::string OutputMemory::takeOwn() {
    std::string own;
    if (!spareOwn_.empty()) {
        own.swap(spareOwn_.back());
        spareOwn_.pop_back();
    }
    return own;
}

void OutputMemory::giveBack(std::vector<OutputChunk>& chunks) {
    chunks.clear();
    if (chunks.capacity() > 0 && chunks.capacity() <= kSpareChunksCapacity &&
        spareChunks_.size() < kSpares) {
        spareChunks_.push_back(std::move(chunks));
    }
    std::vector<OutputChunk>().swap(chunks);
}

void OutputMemory::giveBack(std::string& own) {
    own.clear();
    if (own.capacity() > std::string().capacity() && own.capacity() <= kSpareOwnCapacity &&
        spareOwn_.size() < kSpares) {
        spareOwn_.push_back(std::move(own));
    }
    std::string().swap(own);
}

void OutputQueue::push(SharedBytes bytes) {
    if (bytes->empty()) return;
    memory_->hold(bytes);
    bytes_ += bytes->size();
    if (chunks_.capacity() == 0) chunks_ = memory_->takeChunks();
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
    if (chunks_.capacity() == 0) chunks_ = memory_->takeChunks();
    std::string own = memory_->takeOwn();
    own.assign(bytes);
    chunks_.push_back({nullptr, std::move(own), 0});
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
        if (chunk.shared) {
            memory_->release(chunk.shared);
        } else {
            memory_->giveBack(chunk.own);
        }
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
    memory_->giveBack(chunks_);
    first_ = 0;
    bytes_ = 0;
}

void OutputQueue::release(Chunk& chunk) {
    if (chunk.shared) {
        memory_->release(chunk.shared);
    } else {
        memory_->removeOwn(chunk.own.size() - chunk.sent);
        memory_->giveBack(chunk.own);
    }
}

}  // namespace orvo
