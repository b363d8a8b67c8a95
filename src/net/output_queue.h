#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/relay_actions.h"

namespace orvo {

// The output that waits in every OutputQueue together. A frame shared by many queues counts
// once, for as long as any queue holds it.
class OutputMemory {
  public:
    void hold(const SharedBytes& bytes);
    void release(const SharedBytes& bytes);
    void addOwn(std::size_t bytes) { bytes_ += bytes; }
    void removeOwn(std::size_t bytes) { bytes_ -= bytes; }
    std::size_t bytes() const { return bytes_; }

  private:
    std::unordered_map<const std::string*, std::size_t> holders_;
    std::size_t bytes_ = 0;
};

// What one connection's peer has not taken yet, in order: frames shared with other connections
// (never copied per connection) and bytes of its own, where small writes in a row are kept
// together so that they leave in one piece.
class OutputQueue {
  public:
    explicit OutputQueue(OutputMemory& memory) : memory_(&memory) {}
    ~OutputQueue() { clear(); }
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    void push(SharedBytes bytes);
    void pushCopy(std::string_view bytes);
    bool empty() const { return first_ == chunks_.size(); }
    // Unsent bytes, shared ones counted in full: what this connection makes the server hold.
    std::size_t bytes() const { return bytes_; }
    // Views of the unsent bytes in order, at most `most` of them; returns how many.
    std::size_t gather(std::string_view* pieces, std::size_t most) const;
    void consume(std::size_t count);
    void clear();

  private:
    struct Chunk {
        SharedBytes shared;  // or, when empty, the bytes of `own`
        std::string own;
        std::size_t sent = 0;

        std::string_view bytes() const { return shared ? std::string_view(*shared) : own; }
    };

    void release(Chunk& chunk);

    OutputMemory* memory_;
    // The chunks from first_ on wait; an empty queue holds no memory, as most of them are.
    std::vector<Chunk> chunks_;
    std::size_t first_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace orvo
