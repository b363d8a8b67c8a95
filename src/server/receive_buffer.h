#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace orvo {

inline constexpr std::string_view kTerminator = "^EOM^";

// What the reader of a message wants next.
enum class AfterMessage {
    next,     // the next complete message
    pause,    // nothing now; the rest stays for a later takeMessages
    discard,  // nothing ever: everything held is dropped
};

// One block of a buffer's smallest size, which an emptied buffer leaves for the next one that
// fills: terminals that send a message now and then cost the heap nothing, while a buffer that
// holds nothing still keeps no memory of its own. Shared by the buffers of one thread.
class SpareBlock {
  private:
    friend class ReceiveBuffer;
    std::unique_ptr<char[]> block_;
};

// One connection's received bytes that do not yet end a message. Every complete message is
// cut as soon as its terminator has arrived, whatever the boundaries of the reads; only the
// incomplete tail stays. The terminator is searched for in new bytes only (plus the few before
// them that could start it), so a large message arriving in many reads costs O(size).
class ReceiveBuffer {
  public:
    // Bytes readable past the end of the held data, so that a piece can be parsed in place.
    static constexpr std::size_t kPadding = 64;

    ReceiveBuffer() = default;
    // Takes its memory from `spare` where it can, and leaves it there when it empties.
    explicit ReceiveBuffer(SpareBlock& spare) : spare_(&spare) {}

    void append(std::string_view bytes);

    // Calls onMessage(piece, frame) for each complete message, in order, where frame is the
    // piece followed by its terminator; both view the buffer. onMessage says whether to go on
    // (AfterMessage). Consumed bytes are then dropped.
    template <class OnMessage>
    void takeMessages(OnMessage&& onMessage);

    // Drops everything held, such as when the connection's data is no longer handled.
    void discard();

    std::size_t size() const { return size_; }
    // The bytes after the last terminator: a message not complete yet. Complete messages that
    // wait for their turn are not counted.
    std::size_t incompleteSize() const { return size_ - completeEnd_; }

  private:
    void consume(std::size_t count);
    void reserveFor(std::size_t size);

    SpareBlock* spare_ = nullptr;
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    // Where the next terminator search starts: nothing before it can begin a terminator.
    std::size_t searchFrom_ = 0;
    // Where the bytes after the last terminator received begin.
    std::size_t completeEnd_ = 0;
};

template <class OnMessage>
void ReceiveBuffer::takeMessages(OnMessage&& onMessage) {
    const std::string_view held(data_.get(), size_);
    std::size_t pieceStart = 0;
    while (true) {
        const std::size_t at = held.find(kTerminator, searchFrom_);
        if (at == std::string_view::npos) {
            // A terminator may still begin in the last four bytes held.
            const std::size_t partial = kTerminator.size() - 1;
            searchFrom_ = std::max(searchFrom_, size_ >= partial ? size_ - partial : 0);
            break;
        }
        const std::size_t frameEnd = at + kTerminator.size();
        const std::string_view piece = held.substr(pieceStart, at - pieceStart);
        const std::string_view frame = held.substr(pieceStart, frameEnd - pieceStart);
        pieceStart = frameEnd;
        searchFrom_ = frameEnd;
        const AfterMessage after = onMessage(piece, frame);
        if (after == AfterMessage::discard) {
            discard();
            return;
        }
        if (after == AfterMessage::pause) break;
    }
    consume(pieceStart);
}

}  // namespace orvo
