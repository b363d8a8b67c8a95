#include "server/receive_buffer.h"

#include <algorithm>
#include <cstring>

namespace orvo {
namespace {

constexpr std::size_t kMinimumCapacity = 1024;
// A buffer that grew for one large message is given back once it holds little again.
constexpr std::size_t kShrinkAbove = 1 << 20;

}  // namespace

void ReceiveBuffer::append(std::string_view bytes) {
    if (bytes.empty()) return;
    reserveFor(size_ + bytes.size());
    std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    // The last terminator can only be in the new bytes, or begin in the few before them.
    const std::size_t from =
        std::max(completeEnd_, size_ >= kTerminator.size() - 1 ? size_ - (kTerminator.size() - 1)
                                                               : std::size_t{0});
    size_ += bytes.size();
    const std::string_view recent(data_.get() + from, size_ - from);
    if (const std::size_t at = recent.rfind(kTerminator); at != std::string_view::npos)
        completeEnd_ = from + at + kTerminator.size();
}

void ReceiveBuffer::discard() {
    size_ = 0;
    searchFrom_ = 0;
    completeEnd_ = 0;
    // An idle connection holds no memory here.
    if (spare_ != nullptr && capacity_ == kMinimumCapacity && !spare_->block_)
        spare_->block_ = std::move(data_);
    data_.reset();
    capacity_ = 0;
}

void ReceiveBuffer::consume(std::size_t count) {
    if (count == 0) return;
    const std::size_t rest = size_ - count;
    if (rest == 0) {
        discard();
        return;
    }
    std::memmove(data_.get(), data_.get() + count, rest);
    size_ = rest;
    searchFrom_ -= count;
    completeEnd_ -= std::min(completeEnd_, count);
    if (capacity_ > kShrinkAbove && size_ + kPadding < capacity_ / 4) {
        const std::size_t smaller = std::max(kMinimumCapacity, size_ + kPadding);
        auto data = std::make_unique_for_overwrite<char[]>(smaller);
        std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = smaller;
    }
}

void ReceiveBuffer::reserveFor(std::size_t size) {
    const std::size_t needed = size + kPadding;
    if (needed <= capacity_) return;
    if (spare_ != nullptr && spare_->block_ && capacity_ == 0 && needed <= kMinimumCapacity) {
        data_ = std::move(spare_->block_);
        capacity_ = kMinimumCapacity;
        return;
    }
    const std::size_t grown = std::max({needed, capacity_ * 2, kMinimumCapacity});
    auto data = std::make_unique_for_overwrite<char[]>(grown);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = grown;
}

}  // namespace orvo
