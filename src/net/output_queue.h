#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/relay_actions.h"

namespace orvo {

// A piece of one queue's output: a frame shared with other queues, or bytes of its own.
struct OutputChunk {
    SharedBytes shared;  // or, when empty, the bytes of `own`
    std::string own;
    std::size_t sent = 0;

    std::string_view bytes() const { return shared ? std::string_view(*shared) : own; }
};

// The output that waits in every OutputQueue together. A frame shared by many queues counts
// once, for as long as any queue holds it.
//
// It also keeps a few of the storage blocks that emptied queues gave back, for the next queue
// that needs one: a lone message then costs no allocation, and an idle connection holds none.
class OutputMemory {
  public:
    void hold(const SharedBytes& bytes);
    void release(const SharedBytes& bytes);
    void addOwn(std::size_t bytes) { bytes_ += bytes; }
    void removeOwn(std::size_t bytes) { bytes_ -= bytes; }
    std::size_t bytes() const { return bytes_; }

    // Empty, with the capacity a queue left; or new.
    std::vector<OutputChunk> takeChunks();
    std::string takeOwn();
    // Leave `chunks` and `own` empty, without storage.
    void giveBack(std::vector<OutputChunk>& chunks);
    void giveBack(std::string& own);

  private:
    using Holders = std::unordered_map<const std::string*, std::size_t>;

    Holders holders_;
    std::size_t bytes_ = 0;
    std::vector<std::vector<OutputChunk>> spareChunks_;
    std::vector<std::string> spareOwn_;
    std::vector<Holders::node_type> spareHolders_;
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
    using Chunk = OutputChunk;

    void release(Chunk& chunk);

    OutputMemory* memory_;
    // The chunks from first_ on wait; an empty queue holds no memory, as most of them are.
    std::vector<Chunk> chunks_;
    std::size_t first_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace orvo
