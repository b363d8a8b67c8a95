#include "net/transport.h"

#include <algorithm>
#include <utility>

#include "server/fair_cut.h"

namespace orvo {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Output queued during a pass is offered to the socket at once beyond this, so that no pass
// gathers more than this for a connection before the peer has been given a chance to take it.
constexpr std::size_t kFlushAtOnceFrom = 256 * 1024;
// Reads of one connection per event; the socket reports again while input remains, so that a
// fast sender cannot keep the others waiting.
constexpr int kReadsPerEvent = 4;
// A pass that goes on for more events than this is ended after them all the same: Qt's loop on
// Windows hands over the messages that keep arriving before anything posted, so that its pass
// may not end while terminals keep sending, and output must not wait for that.
constexpr int kEventsPerPassAtMost = 256;

}  // namespace

Transport::Transport(TransportHost& host, RelayEvents& relay, OutputLimits limits)
    : host_(host), relay_(relay), limits_(limits), budget_(limits), readBuffer_(kReadChunk) {}

Transport::~Transport() {
    // The connections go before the memory their queues are counted in.
    connections_.clear();
}

ConnectionId Transport::adopt(const MakeSocket& makeSocket, std::string_view peerAddress,
                              std::uint16_t peerPort) {
    const ConnectionId id = nextConnection_++;
    auto [at, added] =
        connections_.try_emplace(id, std::make_unique<Connection>(id, makeSocket(id), memory_));
    at->second->noteReport(host_.now());
    at->second->setPeerAddress(packPeerAddress(peerAddress));
    relay_.connectionOpened(id, peerAddress, peerPort);
    touch(*at->second);
    finishEvent();
    return id;
}

void Transport::readable(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr) return;
    connection->noteReport(host_.now());
    connection->setInputMayWait(true);
    touch(*connection);
    finishEvent();
}

void Transport::writable(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr) return;
    connection->noteReport(host_.now());
    offerAtPassEnd(*connection);
    touch(*connection);
    finishEvent();
}

void Transport::closeReported(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr) return;
    connection->noteReport(host_.now());
    connection->noteCloseReported();
    // A reset shows in the next send; an orderly end in the read that reaches it, as soon as the
    // connection may be read.
    offerAtPassEnd(*connection);
    connection->setInputMayWait(true);
    touch(*connection);
    finishEvent();
}

void Transport::finishEvent() {
    if (settling_) return;  // the loop of settleTouched() settles what this event touched
    ++eventNumber_;
    settleTouched();
    // Its output and its lines leave when the pass ends.
    askForPassEnd();
    if (++eventsInPass_ >= kEventsPerPassAtMost) endPass();
}

void Transport::endPass() {
    // A loop nested in an event (a handler's dialog) ends its passes while the event settles:
    // the event asks again when it ends.
    if (settling_) {
        passEndAsked_ = false;
        return;
    }
    // The end of the pass counts as an event of its own for the reads it makes.
    ++eventNumber_;
    // Settling an offered connection may queue output for others (a read hands bytes to the
    // relay), so the list is walked by index until nothing waits.
    for (std::size_t at = 0; at < offers_.size(); ++at) {
        Connection* connection = offers_[at];
        if (!connection->awaitingOffer()) continue;
        connection->setAwaitingOffer(false);
        flush(*connection);
        if (const auto reason = budget_.connectionOverLimit(connection->unsentBytes())) {
            cutOff(*connection, *reason);
            continue;
        }
        touch(*connection);
        settleTouched();
    }
    offers_.clear();
    passEndAsked_ = false;
    eventsInPass_ = 0;
    host_.flushLog();
}

void Transport::settleTouched() {
    settling_ = true;
    // Settling may touch further connections (a read hands bytes to the relay), so the list is
    // walked by index.
    for (std::size_t at = 0; at < touched_.size(); ++at) {
        Connection* connection = touched_[at];
        if (!connection->touched()) continue;
        connection->setTouched(false);
        settle(*connection);
    }
    touched_.clear();
    settling_ = false;
}

void Transport::offerAtPassEnd(Connection& connection) {
    if (connection.awaitingOffer() || connection.unsentBytes() == 0) return;
    connection.setAwaitingOffer(true);
    offers_.push_back(&connection);
    askForPassEnd();
}

void Transport::askForPassEnd() {
    if (std::exchange(passEndAsked_, true)) return;
    host_.askForPassEnd();
}

void Transport::touch(Connection& connection) {
    if (connection.touched()) return;
    connection.setTouched(true);
    touched_.push_back(&connection);
}

ConnectionFacts Transport::factsOf(const Connection& connection) const {
    ConnectionFacts facts;
    facts.phase = connection.phase();
    facts.unsent = connection.unsentBytes() > 0;
    facts.sendBlocked = connection.sendBlocked();
    facts.held = budget_.holdsBackInput(connection.unsentBytes());
    facts.unhandled = connection.handlesInput() && relay_.hasUnhandledMessages(connection.id());
    facts.inputMayWait = connection.inputMayWait();
    facts.endReported = connection.endReported();
    return facts;
}

void Transport::settle(Connection& connection) {
    while (true) {
        const ConnectionPlan plan = planFor(factsOf(connection));
        const bool wasReading = connection.watchesInput();
        connection.watch(plan.watchInput, plan.watchOutput);
        if (connection.phase() == Connection::Phase::open && wasReading != plan.watchInput)
            relay_.readingChanged(connection.id(), plan.watchInput, host_.now());
        switch (plan.next) {
            case NextStep::wait:
                return;
            case NextStep::read:
                // What the read changed (output queued, messages left, the end) is settled in
                // turn, after the connections touched before it.
                if (connection.phase() == Connection::Phase::lingering) {
                    readAndDrop(connection);
                } else {
                    readOnce(connection);
                }
                if (connection.phase() != Connection::Phase::ended) touch(connection);
                return;
            case NextStep::slice:
                askForSlice(connection.id());
                return;
            case NextStep::reportEnd:
                reportEnd(connection);
                continue;
            case NextStep::shutDownSending:
                connection.shutDownSending();
                connection.setPhase(Connection::Phase::lingering);
                connection.setInputMayWait(true);
                continue;
            case NextStep::finish:
                connection.stop(Connection::Close::inOrder);
                retire(connection);
                return;
        }
    }
}

void Transport::readOnce(Connection& connection) {
    const ConnectionId id = connection.id();
    const SocketResult got = connection.receive(readBuffer_.data(), readBuffer_.size());
    switch (got.outcome) {
        case SocketOutcome::done:
            connection.setInputMayWait(mayReadOn(connection, got.bytes));
            relay_.bytesReceived(id, std::string_view(readBuffer_.data(), got.bytes));
            return;
        case SocketOutcome::wouldBlock:
            connection.setInputMayWait(false);
            return;
        case SocketOutcome::failed:
            relay_.connectionError(id);
            [[fallthrough]];
        default:
            // Every complete message received before the end is still handled.
            connection.setPhase(Connection::Phase::inputEnded);
            connection.setInputMayWait(false);
            return;
    }
}

bool Transport::mayReadOn(Connection& connection, std::size_t got) {
    // A read that did not fill the buffer took what the socket held, and the system reports
    // what comes after, its end included. Where the peer's close is reported once and apart from
    // input, reads go on until one finds nothing, so that the end behind the data is found.
    const bool more = got == readBuffer_.size() || connection.closeWasReported();
    return more && connection.noteRead(eventNumber_) < kReadsPerEvent;
}

void Transport::readAndDrop(Connection& connection) {
    const SocketResult got = connection.receive(readBuffer_.data(), readBuffer_.size());
    if (got.outcome == SocketOutcome::done) {
        connection.setInputMayWait(mayReadOn(connection, got.bytes));
    } else if (got.outcome == SocketOutcome::wouldBlock) {
        connection.setInputMayWait(false);
    } else {
        connection.stop(Connection::Close::inOrder);
        retire(connection);
    }
}

void Transport::askForSlice(ConnectionId id) {
    if (!sliceSet_.insert(id).second) return;
    slices_.push_back(id);
    postPendingWork();
}

void Transport::serveSlice(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr) return;
    // Its state may have changed since it asked: the plan says whether the slice is still due.
    if (planFor(factsOf(*connection)).next == NextStep::slice) relay_.handleMoreMessages(id);
    touch(*connection);
    finishEvent();
}

void Transport::runPendingWork() {
    workPosted_ = false;
    destroyRetired();
    // Only those that waited when the turn began; a connection that asks again waits for the
    // next turn.
    for (std::size_t turns = slices_.size(); turns > 0; --turns) {
        const ConnectionId id = slices_.front();
        slices_.pop_front();
        sliceSet_.erase(id);
        serveSlice(id);
    }
    if (hasPendingWork()) postPendingWork();
}

void Transport::postPendingWork() {
    if (std::exchange(workPosted_, true)) return;
    host_.postPendingWork();
}

void Transport::reportEnd(Connection& connection) {
    // Every message it sent has been handled: the terminal is gone for the relay, and what was
    // written to it still leaves, within the deadline.
    if (connection.terminal().empty()) connection.keepTerminal(terminalOf(connection));
    relay_.connectionEnded(connection.id());
    connection.markEndReported();
    if (connection.handlesInput()) startClosing(connection, host_.now() + limits_.closingDeadline);
}

void Transport::startClosing(Connection& connection, Clock::time_point deadline) {
    // A stop empties the registry right after closing: the lines that may follow keep the name.
    if (connection.terminal().empty()) connection.keepTerminal(terminalOf(connection));
    connection.setPhase(Connection::Phase::closing);
    connection.setDeadline(deadline);
    if (closing_.insert(connection.id()).second && closing_.size() == 1) host_.watchDeadlines(true);
    touch(connection);
}

void Transport::flush(Connection& connection) {
    if (connection.unsentBytes() == 0) return;
    const SocketResult result = connection.flush();
    if (result.outcome == SocketOutcome::endOfStream || result.outcome == SocketOutcome::failed) {
        // The peer is gone. Reading finds its end, after what it sent before.
        dropOutput(connection, "단말 연결 끊김");
        connection.setInputMayWait(true);
        touch(connection);
    }
}

void Transport::afterQueued(Connection& connection) {
    // Settled when the pass ends, after its output is offered: until then only a report of its
    // own could make it read, and that settles it first.
    offerAtPassEnd(connection);
    if (connection.unsentBytes() >= kFlushAtOnceFrom) {
        flush(connection);
        if (const auto reason = budget_.connectionOverLimit(connection.unsentBytes())) {
            cutOff(connection, *reason);
            return;
        }
    }
    if (budget_.overallOverBudget(memory_.bytes())) keepOutputWithinBudget();
}

void Transport::keepOutputWithinBudget() {
    // What the pass gathered so far is offered before anyone is cut off.
    for (Connection* waiting : offers_) {
        if (waiting->awaitingOffer()) flush(*waiting);
    }
    while (budget_.overallOverBudget(memory_.bytes())) {
        FairCut<PeerAddress, Connection*> cut;
        for (const auto& [id, connection] : connections_)
            cut.add(connection->peerAddress(), connection->unsentBytes(), connection.get());
        const auto chosen = cut.choice();
        if (!chosen) return;
        cutOff(*chosen->holder,
               budget_.overallOverBudgetReason(memory_.bytes(), chosen->addressTotal,
                                               chosen->holder->unsentBytes()));
    }
}

void Transport::cutOff(Connection& connection, std::string_view reason) {
    relay_.logCutOff(connection.id(), peerAddressText(connection.peerAddress()), reason,
                     terminalOf(connection));
    // Nothing more of the connection is handled, also in the slice that may be running.
    if (connection.handlesInput()) relay_.stopHandling(connection.id());
    connection.stop(Connection::Close::withReset);
    retire(connection);
}

void Transport::dropOutput(Connection& connection, std::string_view reason) {
    const std::size_t bytes = connection.dropOutput();
    if (bytes == 0) return;
    Dropped& dropped = dropped_[connection.id()];
    if (dropped.bytes == 0) dropped.reason = reason;
    dropped.bytes += bytes;
}

void Transport::retire(Connection& connection) {
    closing_.erase(connection.id());
    if (closing_.empty()) host_.watchDeadlines(false);
    retired_.push_back(connection.id());
    postPendingWork();
}

void Transport::forget(Connection& connection) {
    if (connection.touched()) std::erase(touched_, &connection);
    if (connection.awaitingOffer()) std::erase(offers_, &connection);
}

void Transport::destroyRetired() {
    for (const ConnectionId id : std::exchange(retired_, {})) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) continue;
        if (const auto lost = dropped_.find(id); lost != dropped_.end()) {
            logAboutPeer(*found->second, "보내지 못한 출력 버림 (" +
                                             std::to_string(lost->second.bytes) + " 바이트, " +
                                             lost->second.reason +
                                             "): " + terminalOf(*found->second));
            dropped_.erase(lost);
        }
        const bool endReported = found->second->endReported();
        forget(*found->second);
        connections_.erase(found);
        if (!endReported) relay_.connectionEnded(id);
        finishEvent();
        if (onDestroyed_) onDestroyed_();
    }
}

void Transport::closeOverdue() {
    const auto now = host_.now();
    std::vector<Connection*> overdue;
    for (const ConnectionId id : closing_) {
        Connection* connection = find(id);
        if (connection != nullptr && connection->deadline() <= now) overdue.push_back(connection);
    }
    for (Connection* connection : overdue) {
        // A peer that does not take the last frames loses them. A lingering one has had them
        // handed to the system, which sends them after the orderly close; but a peer that keeps
        // sending meanwhile gets a reset for what arrives after the close, and a reset makes its
        // side throw away what it had not read yet: a terminal that sends without reading loses
        // the last frames all the same.
        if (connection->phase() == Connection::Phase::lingering) {
            connection->stop(Connection::Close::inOrder);
        } else {
            dropOutput(*connection, "종료 마감 시간 초과");
            connection->stop(Connection::Close::withReset);
        }
        retire(*connection);
    }
    finishEvent();
}

void Transport::closeAll(Clock::time_point deadline) {
    for (const auto& [id, connection] : connections_) {
        if (connection->handlesInput()) {
            relay_.stopHandling(id);
            startClosing(*connection, deadline);
        } else if (connection->phase() != Connection::Phase::ended) {
            connection->setDeadline(std::min(connection->deadline(), deadline));
        }
    }
    finishEvent();
}

void Transport::endRemaining() {
    for (const auto& [id, connection] : connections_) {
        if (connection->phase() == Connection::Phase::ended) continue;
        // A lingering connection has handed everything to the system, which sends it after the
        // orderly close; its peer receives it unless it keeps sending: what arrives after the
        // close is answered with a reset, and the reset throws away on the peer's side what it
        // had not read yet. The others lose what is queued.
        if (connection->phase() == Connection::Phase::lingering) {
            connection->stop(Connection::Close::inOrder);
        } else {
            dropOutput(*connection, "프로그램 종료 마감 시간 초과");
            connection->stop(Connection::Close::withReset);
        }
        retire(*connection);
    }
    destroyRetired();
    host_.flushLog();
}

void Transport::lookAtBusyConnections(Clock::time_point activeSince) {
    std::vector<ConnectionId> busy;
    for (const auto& [id, connection] : connections_) {
        if (connection->unsentBytes() > 0 || connection->lastReport() >= activeSince)
            busy.push_back(id);
    }
    for (const ConnectionId id : busy) {
        Connection* connection = find(id);
        if (connection == nullptr) continue;
        // Not noted as a report: only the system's own keep a connection on this list.
        offerAtPassEnd(*connection);
        connection->setInputMayWait(true);
        touch(*connection);
    }
    finishEvent();
}

void Transport::followPeerWindows(std::size_t share, std::size_t shares) {
    for (const auto& [id, connection] : connections_) {
        if (id % shares == share && connection->phase() != Connection::Phase::ended)
            connection->followPeerWindow();
    }
}

std::size_t Transport::unsentOutputBytes(ConnectionId id) const {
    const Connection* found = find(id);
    return found == nullptr ? 0 : found->unsentBytes();
}

Connection* Transport::find(ConnectionId id) {
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second.get();
}

const Connection* Transport::find(ConnectionId id) const {
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second.get();
}

std::string Transport::terminalOf(const Connection& connection) const {
    return connection.terminal().empty() ? relay_.describeTerminal(connection.id())
                                         : std::string(connection.terminal());
}

void Transport::write(ConnectionId id, std::string_view bytes) {
    Connection* connection = find(id);
    if (connection == nullptr || !connection->takesOutput()) return;
    connection->queue(bytes);
    afterQueued(*connection);
}

void Transport::writeShared(ConnectionId id, const SharedBytes& bytes) {
    Connection* connection = find(id);
    if (connection == nullptr || !connection->takesOutput()) return;
    connection->queueShared(bytes);
    afterQueued(*connection);
}

void Transport::close(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr || !connection->handlesInput()) return;
    startClosing(*connection, host_.now() + limits_.closingDeadline);
}

void Transport::destroy(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr || connection->phase() == Connection::Phase::ended) return;
    dropOutput(*connection, "연결 강제 종료");
    connection->stop(Connection::Close::withReset);
    retire(*connection);
}

void Transport::logAboutPeer(const Connection& connection, std::string_view line) {
    relay_.logAboutPeer(peerAddressText(connection.peerAddress()), line);
}

void Transport::log(std::string_view line) {
    host_.log(line);
}

void Transport::logEvent(const TechnicianEvent& event) {
    host_.logEvent(event);
}

void Transport::stateChanged() {
    host_.stateChanged();
}

}  // namespace orvo
