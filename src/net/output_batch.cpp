#include "net/output_batch.h"

namespace orvo {

void OutputBatch::add(ConnectionId connection, std::string_view bytes) {
    const auto [at, added] = slotOf_.try_emplace(connection, used_);
    if (added) {
        if (used_ == pending_.size()) pending_.emplace_back();
        pending_[used_++].connection = connection;
    }
    pending_[at->second].bytes.append(bytes);
}

std::string_view OutputBatch::take(ConnectionId connection) {
    const auto found = slotOf_.find(connection);
    if (found == slotOf_.end()) return {};
    taken_.swap(pending_[found->second].bytes);
    release(found->second);
    return taken_;
}

void OutputBatch::drop(ConnectionId connection) {
    const auto found = slotOf_.find(connection);
    if (found != slotOf_.end()) release(found->second);
}

void OutputBatch::release(std::size_t slot) {
    std::string& bytes = pending_[slot].bytes;
    bytes.clear();
    if (bytes.capacity() > kKeptCapacity) std::string().swap(bytes);
}

}  // namespace orvo
