#include "net/output_batch.h"

namespace orvo {

std::size_t OutputBatch::add(ConnectionId connection, std::string_view bytes) {
    const auto [at, added] = slotOf_.try_emplace(connection, used_);
    if (added) {
        if (used_ == pending_.size()) pending_.emplace_back();
        pending_[used_++].connection = connection;
    }
    bytes_ += bytes.size();
    return pending_[at->second].bytes.append(bytes).size();
}

std::size_t OutputBatch::bytesOf(ConnectionId connection) const {
    const auto found = slotOf_.find(connection);
    return found == slotOf_.end() ? 0 : pending_[found->second].bytes.size();
}

std::string_view OutputBatch::take(ConnectionId connection) {
    const auto found = slotOf_.find(connection);
    if (found == slotOf_.end()) return {};
    taken_.swap(pending_[found->second].bytes);
    bytes_ -= taken_.size();
    release(found->second);
    return taken_;
}

void OutputBatch::drop(ConnectionId connection) {
    const auto found = slotOf_.find(connection);
    if (found == slotOf_.end()) return;
    bytes_ -= pending_[found->second].bytes.size();
    release(found->second);
}

void OutputBatch::release(std::size_t slot) {
    std::string& bytes = pending_[slot].bytes;
    bytes.clear();
    if (bytes.capacity() > kKeptCapacity) std::string().swap(bytes);
}

}  // namespace orvo
