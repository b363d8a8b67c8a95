#include "net/tcp_server.h"

#include <algorithm>
#include <utility>

namespace orvo {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Reads per wake-up of one connection; the socket wakes the loop again while input remains, so
// that a fast sender cannot keep the others waiting.
constexpr int kReadsPerTurn = 4;
// Output queued during an event is offered to the socket at once beyond this, so that no event
// gathers more than this for a connection before the peer has been given a chance to take it.
constexpr std::size_t kFlushAtOnceFrom = 256 * 1024;
constexpr int kDeadlineCheckMs = 100;

}  // namespace

TcpServer::TcpServer(DiagnosticLog& log, PClient& clients, quint16 port, QObject* parent,
                     ServerLimits limits)
    : QObject(parent),
      log_(log),
      clients_(clients),
      limits_(limits),
      budget_(limits.output),
      relay_(*this, clients, limits.relay),
      port_(port),
      listener_(log, [this](AcceptedSocket&& accepted) { adopt(std::move(accepted)); }),
      slices_([this](ConnectionId id) { serveSlice(id); }),
      readBuffer_(kReadChunk) {
    heartbeatTimer_.setInterval(kHeartbeatPeriodMs);
    connect(&heartbeatTimer_, &QTimer::timeout, this, [this] {
        relay_.heartbeat();
        finishEvent();
    });
    const auto stallTimeout = limits.relay.incompleteStallTimeout;
    stallTimer_.setInterval(std::clamp<std::chrono::milliseconds>(
        stallTimeout / 4, std::chrono::milliseconds(50), std::chrono::seconds(30)));
    connect(&stallTimer_, &QTimer::timeout, this, [this] {
        relay_.dropStalledMessages(RelayServer::Clock::now());
        finishEvent();
    });
    deadlineTimer_.setInterval(kDeadlineCheckMs);
    connect(&deadlineTimer_, &QTimer::timeout, this, &TcpServer::closeOverdue);
    if (const int sweepMs = readinessSweepMs(); sweepMs > 0) {
        connect(&sweepTimer_, &QTimer::timeout, this, &TcpServer::sweepReadiness);
        sweepTimer_.start(sweepMs);
    }
}

TcpServer::~TcpServer() {
    listener_.close();
    // The connections go before the memory their queues are counted in.
    connections_.clear();
    log_.flush();
}

bool TcpServer::startTCPServer() {
    if (listener_.isOpen()) return true;
    std::string error;
    if (!listener_.open(port_, error)) {
        lastError_ = QStringLiteral("포트 %1에 연결할 수 없음: %2")
                         .arg(port_)
                         .arg(QString::fromStdString(error));
        log_.write("처리되지 않은 오류: " + lastError_.toStdString());
        log_.flush();
        return false;
    }
    lastError_.clear();
    stallTimer_.start();
    relay_.serverStarted();
    finishEvent();
    return true;
}

void TcpServer::stopTCPServer() {
    listener_.close();
    relay_.serverStopped();
    finishEvent();
}

void TcpServer::startTimer() {
    heartbeatTimer_.start();
}

void TcpServer::stopTimer() {
    heartbeatTimer_.stop();
}

void TcpServer::clearTrafficLog() {
    relay_.clearTrafficLog();
    finishEvent();
}

void TcpServer::sendRestartApp(ConnectionId connection, const Client& client) {
    relay_.sendRestartApp(connection, client);
    finishEvent();
}

std::size_t TcpServer::unsentOutputBytes(ConnectionId connection) const {
    const Connection* found = find(connection);
    return found == nullptr ? 0 : found->unsentBytes();
}

void TcpServer::adopt(AcceptedSocket&& accepted) {
    const ConnectionId id = nextConnection_++;
    ConnectionEvents& events = *this;
    auto [at, added] = connections_.try_emplace(
        id, std::make_unique<Connection>(id, accepted.handle, outputMemory_, events));
    at->second->noteReport(Connection::Clock::now());
    relay_.connectionOpened(id, accepted.peerAddress, accepted.peerPort);
    finishEvent();
    // Bytes may have arrived with the connection.
    readFrom(*at->second);
}

void TcpServer::readable(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr) return;
    connection->noteReport(Connection::Clock::now());
    takeInput(*connection);
}

void TcpServer::takeInput(Connection& connection) {
    if (connection.isOpen()) readFrom(connection);
    if (connection.phase() == Connection::Phase::lingering) readAndDrop(connection);
}

void TcpServer::readFrom(Connection& connection) {
    const ConnectionId id = connection.id();
    for (int reads = 0; reads < kReadsPerTurn; ++reads) {
        if (!connection.isOpen()) return;
        // Messages left from the last slice go first; the scheduler reads on after them.
        if (relay_.hasUnhandledMessages(id)) {
            connection.watchInput(false);
            slices_.add(id);
            return;
        }
        // Its peer does not take its replies: TCP holds the terminal back until it does.
        if (budget_.holdsBackInput(connection.unsentBytes())) {
            connection.watchInput(false);
            return;
        }
        const SocketResult got = connection.receive(readBuffer_.data(), readBuffer_.size());
        switch (got.outcome) {
            case SocketOutcome::done:
                relay_.bytesReceived(id, std::string_view(readBuffer_.data(), got.bytes));
                finishEvent();
                continue;
            case SocketOutcome::wouldBlock:
                connection.watchInput(true);
                return;
            case SocketOutcome::failed:
                relay_.connectionError(id);
                finishEvent();
                peerEnded(connection);
                return;
            default:
                peerEnded(connection);
                return;
        }
    }
    connection.watchInput(true);
}

void TcpServer::readAndDrop(Connection& connection) {
    for (int reads = 0; reads < kReadsPerTurn; ++reads) {
        const SocketResult got = connection.receive(readBuffer_.data(), readBuffer_.size());
        if (got.outcome == SocketOutcome::wouldBlock) return;
        if (got.outcome != SocketOutcome::done) {
            connection.stop(Connection::Close::gracefully);
            retire(connection);
            return;
        }
    }
}

void TcpServer::serveSlice(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr || !connection->handlesInput()) return;
    // Held back until its peer takes its output; writable() brings it back.
    if (budget_.holdsBackInput(connection->unsentBytes())) return;
    relay_.handleMoreMessages(id);
    finishEvent();
    if (!connection->handlesInput()) return;
    if (relay_.hasUnhandledMessages(id)) {
        slices_.add(id);
    } else if (connection->isOpen()) {
        readFrom(*connection);
    } else {
        reportEnd(*connection);
    }
}

void TcpServer::peerEnded(Connection& connection) {
    if (!connection.handlesInput()) {
        // Its output could not leave, or it closed while the server closed it.
        connection.stop(Connection::Close::gracefully);
        retire(connection);
        return;
    }
    connection.endInput();
    connection.watchInput(false);
    if (relay_.hasUnhandledMessages(connection.id())) {
        slices_.add(connection.id());
    } else {
        reportEnd(connection);
    }
}

void TcpServer::reportEnd(Connection& connection) {
    // Every message it sent has been handled: the terminal is gone for the relay, and what was
    // written to it still leaves, within the deadline.
    relay_.connectionEnded(connection.id());
    connection.markEndReported();
    finishEvent();
    if (connection.handlesInput()) startClosing(connection);
}

void TcpServer::startClosing(Connection& connection) {
    connection.startClosing(Connection::Clock::now() + limits_.output.closingDeadline);
    closing_.insert(connection.id());
    if (!deadlineTimer_.isActive()) deadlineTimer_.start();
    flush(connection);
}

void TcpServer::flush(Connection& connection) {
    const SocketResult result = connection.flush();
    if (result.outcome == SocketOutcome::endOfStream || result.outcome == SocketOutcome::failed) {
        // The peer is gone. Its end is handled as an event of its own: this may run inside one of
        // the relay's actions.
        const ConnectionId id = connection.id();
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                if (Connection* gone = find(id)) peerEnded(*gone);
            },
            Qt::QueuedConnection);
        return;
    }
    if (result.outcome != SocketOutcome::done || connection.phase() != Connection::Phase::closing)
        return;
    if (connection.endReported()) {
        connection.stop(Connection::Close::gracefully);
        retire(connection);
    } else {
        connection.startLingering();
    }
}

void TcpServer::writable(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr) return;
    connection->noteReport(Connection::Clock::now());
    flush(*connection);
    if (!connection->handlesInput() || budget_.holdsBackInput(connection->unsentBytes())) return;
    // Input held back for this output may go on now. Reading again also finds an end of stream
    // that arrived meanwhile, whether or not the socket reports it once more.
    if (relay_.hasUnhandledMessages(id)) {
        slices_.add(id);
    } else if (connection->isOpen()) {
        readFrom(*connection);
    }
}

void TcpServer::afterQueued(Connection& connection) {
    if (!connection.awaitsFlush()) {
        connection.setAwaitsFlush(true);
        toFlush_.push_back(connection.id());
    }
    if (connection.unsentBytes() < kFlushAtOnceFrom) return;
    flush(connection);
    if (const auto reason = budget_.connectionOverLimit(connection.unsentBytes())) {
        cutOff(connection, *reason);
        return;
    }
    if (budget_.overallOverBudget(outputMemory_.bytes())) keepOutputWithinBudget();
}

void TcpServer::keepOutputWithinBudget() {
    for (const ConnectionId id : toFlush_) {
        if (Connection* waiting = find(id)) flush(*waiting);
    }
    while (budget_.overallOverBudget(outputMemory_.bytes())) {
        Connection* largest = nullptr;
        for (const auto& [id, connection] : connections_) {
            if (largest == nullptr || connection->unsentBytes() > largest->unsentBytes())
                largest = connection.get();
        }
        if (largest == nullptr || largest->unsentBytes() == 0) return;
        cutOff(*largest,
               budget_.overallOverBudgetReason(outputMemory_.bytes(), largest->unsentBytes()));
    }
}

void TcpServer::cutOff(Connection& connection, std::string_view reason) {
    std::string line(reason);
    line.append(" - 연결 종료: ").append(relay_.describeTerminal(connection.id()));
    log_.write(line);
    // Nothing more of the connection is handled, also in the slice that may be running.
    relay_.stopHandling(connection.id());
    connection.stop(Connection::Close::withReset);
    retire(connection);
}

void TcpServer::retire(Connection& connection) {
    closing_.erase(connection.id());
    retired_.push_back(connection.id());
    if (std::exchange(destroyPosted_, true)) return;
    QMetaObject::invokeMethod(this, &TcpServer::destroyRetired, Qt::QueuedConnection);
}

void TcpServer::destroyRetired() {
    destroyPosted_ = false;
    for (const ConnectionId id : std::exchange(retired_, {})) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) continue;
        const std::unique_ptr<Connection> connection = std::move(found->second);
        connections_.erase(found);
        if (!connection->endReported()) {
            relay_.connectionEnded(id);
            finishEvent();
        }
    }
}

void TcpServer::closeOverdue() {
    const auto now = Connection::Clock::now();
    std::vector<Connection*> overdue;
    for (const ConnectionId id : closing_) {
        Connection* connection = find(id);
        if (connection != nullptr && connection->deadline() <= now) overdue.push_back(connection);
    }
    for (Connection* connection : overdue) {
        // A peer that does not take the last frames loses them; one that only never ended its
        // stream has had them all.
        connection->stop(connection->phase() == Connection::Phase::lingering
                             ? Connection::Close::gracefully
                             : Connection::Close::withReset);
        retire(*connection);
    }
    if (closing_.empty()) deadlineTimer_.stop();
}

void TcpServer::sweepReadiness() {
    listener_.acceptPending();
    const auto recently = Connection::Clock::now() - std::chrono::seconds(1);
    std::vector<ConnectionId> busy;
    for (const auto& [id, connection] : connections_) {
        if (connection->unsentBytes() > 0 || connection->lastReport() >= recently)
            busy.push_back(id);
    }
    for (const ConnectionId id : busy) {
        Connection* connection = find(id);
        if (connection == nullptr) continue;
        if (connection->unsentBytes() > 0) {
            writable(id);
        } else {
            // Not noted as a report: only the system's own keep a connection on this list.
            takeInput(*connection);
        }
    }
}

void TcpServer::finishEvent() {
    // A flush may add to the list (a peer that is gone), so it is walked by index.
    for (std::size_t at = 0; at < toFlush_.size(); ++at) {
        Connection* connection = find(toFlush_[at]);
        if (connection == nullptr) continue;
        connection->setAwaitsFlush(false);
        flush(*connection);
        if (const auto reason = budget_.connectionOverLimit(connection->unsentBytes()))
            cutOff(*connection, *reason);
    }
    toFlush_.clear();
    log_.flush();
}

Connection* TcpServer::find(ConnectionId id) {
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second.get();
}

const Connection* TcpServer::find(ConnectionId id) const {
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second.get();
}

void TcpServer::write(ConnectionId id, std::string_view bytes) {
    Connection* connection = find(id);
    if (connection == nullptr || !connection->takesOutput()) return;
    connection->queue(bytes);
    afterQueued(*connection);
}

void TcpServer::writeShared(ConnectionId id, const SharedBytes& bytes) {
    Connection* connection = find(id);
    if (connection == nullptr || !connection->takesOutput()) return;
    connection->queueShared(bytes);
    afterQueued(*connection);
}

void TcpServer::close(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr || !connection->handlesInput()) return;
    startClosing(*connection);
}

void TcpServer::destroy(ConnectionId id) {
    Connection* connection = find(id);
    if (connection == nullptr || connection->phase() == Connection::Phase::ended) return;
    connection->stop(Connection::Close::withReset);
    retire(*connection);
}

void TcpServer::log(std::string_view line) {
    log_.write(line);
}

void TcpServer::stateChanged() {
    emit serverStateChanged();
}

}  // namespace orvo
