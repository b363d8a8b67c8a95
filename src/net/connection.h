#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/connection_plan.h"
#include "net/connection_socket.h"
#include "net/output_queue.h"
#include "net/peer_address.h"

namespace orvo {

// One terminal's TCP connection as the transport keeps it: its socket, its output queue and
// where it is in its life (ConnectionPhase). It holds state only; what the connection does next
// is decided by planFor() in the transport, and only the transport changes it.
class Connection {
  public:
    using Clock = std::chrono::steady_clock;
    using Phase = ConnectionPhase;

    Connection(ConnectionId id, std::unique_ptr<ConnectionSocket> socket, OutputMemory& memory);
    // Closes the socket, with a reset unless it was finished in order.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectionId id() const { return id_; }
    PeerAddress peerAddress() const { return peerAddress_; }
    void setPeerAddress(PeerAddress address) { peerAddress_ = address; }
    Phase phase() const { return phase_; }
    void setPhase(Phase phase) { phase_ = phase; }
    // Input is handled while the connection is open or its peer has only ended its stream.
    bool handlesInput() const { return phase_ == Phase::open || phase_ == Phase::inputEnded; }
    bool takesOutput() const { return handlesInput() || phase_ == Phase::closing; }

    SocketResult receive(char* buffer, std::size_t capacity) {
        return socket_->receive(buffer, capacity);
    }
    void queue(std::string_view bytes) { output_.pushCopy(bytes); }
    void queueShared(const SharedBytes& bytes) { output_.push(bytes); }
    // Offers the queued output to the socket. done: all of it left or the rest waits for room;
    // endOfStream or failed: the peer cannot take it, and the output is thrown away (counted in
    // droppedOutput).
    SocketResult flush();
    // What the peer has not taken yet.
    std::size_t unsentBytes() const { return output_.bytes(); }
    // The last flush left output that the socket did not take.
    bool sendBlocked() const { return sendBlocked_; }
    // Output was queued (or room reported) since the last flush: the transport lists it to be
    // flushed when the loop's pass ends.
    bool awaitingOffer() const { return awaitingOffer_; }
    void setAwaitingOffer(bool awaiting) { awaitingOffer_ = awaiting; }
    // Throws the queued output away; returns how much that was.
    std::size_t dropOutput();
    void shutDownSending() { socket_->shutDownSending(); }
    void followPeerWindow() { socket_->followPeerWindow(); }
    // Switches the socket's reports; a watch that turns input off may miss input meanwhile.
    void watch(bool input, bool output);
    bool watchesInput() const { return watchingInput_; }

    // Input may wait unread (see ConnectionFacts).
    bool inputMayWait() const { return inputMayWait_; }
    void setInputMayWait(bool may) { inputMayWait_ = may; }
    // Counts a read in event number `event`; returns the reads of that event so far.
    int noteRead(std::uint32_t event) {
        if (readEvent_ != event) {
            readEvent_ = event;
            readsInEvent_ = 0;
        }
        return ++readsInEvent_;
    }
    bool endReported() const { return endReported_; }
    void markEndReported() { endReported_ = true; }
    // The system reported the peer's close apart from input (Windows does so once): reads go on
    // until one finds nothing, since no further report may come for the end behind the data.
    bool closeWasReported() const { return closeWasReported_; }
    void noteCloseReported() { closeWasReported_ = true; }
    // How lines name the terminal once the relay may have forgotten it (its end reported, the
    // registry emptied by a stop); empty until kept.
    void keepTerminal(std::string terminal) {
        terminal_ = std::make_unique<const std::string>(std::move(terminal));
    }
    std::string_view terminal() const { return terminal_ ? std::string_view(*terminal_) : ""; }
    // Whether the current event touched it: it is flushed and settled before the event ends.
    bool touched() const { return touched_; }
    void setTouched(bool touched) { touched_ = touched; }

    void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    Clock::time_point deadline() const { return deadline_; }
    // When the socket last reported anything.
    Clock::time_point lastReport() const { return lastReport_; }
    void noteReport(Clock::time_point now) { lastReport_ = now; }

    enum class Close { inOrder, withReset };
    // Ends everything at once: nothing more is read or sent; the socket is closed as `how` says
    // when the connection is destroyed.
    void stop(Close how);

  private:
    ConnectionId id_;
    PeerAddress peerAddress_ = 0;
    std::unique_ptr<ConnectionSocket> socket_;
    OutputQueue output_;
    Phase phase_ = Phase::open;
    Close close_ = Close::withReset;
    bool watchingInput_ = false;
    bool watchingOutput_ = false;
    bool inputMayWait_ = true;  // bytes may have arrived with the connection
    bool endReported_ = false;
    bool touched_ = false;
    bool sendBlocked_ = false;
    bool awaitingOffer_ = false;
    bool closeWasReported_ = false;
    int readsInEvent_ = 0;
    std::uint32_t readEvent_ = 0;
    std::unique_ptr<const std::string> terminal_;  // kept by few: an idle terminal has none
    Clock::time_point deadline_{};
    Clock::time_point lastReport_{};
};

}  // namespace orvo
