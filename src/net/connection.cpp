#include "net/connection.h"

namespace orvo {

Connection::Connection(ConnectionId id, std::unique_ptr<ConnectionSocket> socket,
                       OutputMemory& memory)
    : id_(id), socket_(std::move(socket)), output_(memory) {}

Connection::~Connection() {
    socket_->close(close_ == Close::withReset);
}

SocketResult Connection::flush() {
    SocketResult result;
    // Left uninitialised: gather() fills what send() reads, and a lone frame needs one piece.
    union Pieces {
        Pieces() {}
        std::string_view at[kMaxGatheredPieces];
    } pieces;
    while (!output_.empty()) {
        const std::size_t count = output_.gather(pieces.at, kMaxGatheredPieces);
        result = socket_->send(pieces.at, count);
        if (result.outcome != SocketOutcome::done) break;
        output_.consume(result.bytes);
        if (result.bytes == 0) break;
    }
    if (result.outcome == SocketOutcome::wouldBlock) result.outcome = SocketOutcome::done;
    sendBlocked_ = !output_.empty();
    return result;
}

std::size_t Connection::dropOutput() {
    const std::size_t dropped = output_.bytes();
    output_.clear();
    sendBlocked_ = false;
    return dropped;
}

void Connection::watch(bool input, bool output) {
    if (input == watchingInput_ && output == watchingOutput_) return;
    if (watchingInput_ && !input) inputMayWait_ = true;
    watchingInput_ = input;
    watchingOutput_ = output;
    socket_->watch(input, output);
}

void Connection::stop(Close how) {
    phase_ = Phase::ended;
    close_ = how;
    output_.clear();
    sendBlocked_ = false;
    watch(false, false);
}

}  // namespace orvo
