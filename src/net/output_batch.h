#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/relay_actions.h"

namespace orvo {

// The output of one event, gathered per connection, so that every frame a receiver gets from
// one read leaves in one write. The buffers are reused from event to event.
class OutputBatch {
  public:
    // Returns what now waits for the connection in this batch.
    std::size_t add(ConnectionId connection, std::string_view bytes);
    // What waits for one connection.
    std::size_t bytesOf(ConnectionId connection) const;
    // What waits for all connections together.
    std::size_t bytes() const { return bytes_; }
    // Removes and returns what waits for one connection (empty when nothing does).
    std::string_view take(ConnectionId connection);
    void drop(ConnectionId connection);
    // Calls write(connection, bytes) for every connection with output, then empties the batch.
    template <class Write>
    void flush(Write&& write);

  private:
    struct Pending {
        ConnectionId connection = 0;
        std::string bytes;
    };
    // A buffer that grew for one large message is given back instead of kept, and so are the
    // buffers of a heartbeat to thousands of terminals.
    static constexpr std::size_t kKeptCapacity = 1 << 20;
    static constexpr std::size_t kKeptBuffers = 256;

    void release(std::size_t slot);

    std::vector<Pending> pending_;  // the first `used_` entries are in use
    std::size_t used_ = 0;
    std::unordered_map<ConnectionId, std::size_t> slotOf_;
    std::string taken_;
    std::size_t bytes_ = 0;
};

template <class Write>
void OutputBatch::flush(Write&& write) {
    if (used_ == 0) return;
    // `write` may end a connection, but never adds to this batch while it is being sent.
    for (std::size_t slot = 0; slot < used_; ++slot) {
        if (!pending_[slot].bytes.empty()) write(pending_[slot].connection, pending_[slot].bytes);
        release(slot);
    }
    used_ = 0;
    bytes_ = 0;
    slotOf_.clear();
    if (pending_.size() > kKeptBuffers) pending_.resize(kKeptBuffers);
}

}  // namespace orvo
