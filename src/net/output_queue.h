#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/relay_actions.h"

namespace orvo {

// The memory that waits in every OutputQueue together. A frame shared by many queues counts
// once, for as long as any queue holds it.
class OutputMemory {
  public:
    void hold(const SharedBytes& bytes);
    void release(const SharedBytes& bytes);
    std::size_t bytes() const { return bytes_; }

  private:
    std::unordered_map<const std::string*, std::size_t> holders_;
    std::size_t bytes_ = 0;
};

// What one connection's socket has not taken yet, in order: frames shared with other
// connections and bytes of its own, never copied per connection.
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
    // The unsent part of the first chunk.
    std::string_view front() const;
    void consume(std::size_t count);
    void clear();

  private:
    struct Chunk {
        SharedBytes bytes;
        std::size_t sent = 0;
    };

    OutputMemory* memory_;
    // The chunks from first_ on wait; an empty queue holds no memory, as most of them are.
    std::vector<Chunk> chunks_;
    std::size_t first_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace orvo
