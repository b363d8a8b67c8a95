#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/native_socket.h"
#include "net/server_limits.h"

namespace orvo {
namespace {

int fd(SocketHandle socket) {
    return static_cast<int>(socket);
}

SocketResult failure(SocketOutcome outcome, int error) {
    return {outcome, 0, error};
}

// Errors that end a connection for good: the peer is gone, whichever way it went.
bool endsTheConnection(int error) {
    switch (error) {
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE:
        case ENOTCONN:
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

SocketOutcome acceptOutcome(int error) {
    switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return SocketOutcome::wouldBlock;
        // The connection went before it was taken, or accept(2) handed on a network error of
        // the new connection: the next one may be fine.
        case ECONNABORTED:
        case EINTR:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
        case EPERM:
        case ETIMEDOUT:
            return SocketOutcome::transient;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return SocketOutcome::exhausted;
        default:
            return SocketOutcome::failed;
    }
}

bool limitUnacknowledged(int socket, std::chrono::milliseconds limit) {
    const unsigned int milliseconds = static_cast<unsigned int>(limit.count());
    return ::setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &milliseconds,
                        sizeof milliseconds) == 0;
}

void findDeadPeer(int socket, const DeadPeerLimits& limits) {
    const int on = 1;
    const int idle = static_cast<int>(limits.keepAliveIdle.count());
    const int interval = static_cast<int>(limits.keepAliveInterval.count());
    ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &limits.keepAliveProbes,
                 sizeof limits.keepAliveProbes);
    limitUnacknowledged(socket, limits.unacknowledged);
}

}  // namespace

SocketHandle openListeningSocket(std::uint16_t port, std::string& error) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        error = socketErrorText(errno);
        return kNoSocket;
    }
    // Only lets a restarted server bind while old connections linger in TIME_WAIT; a port that
    // another program listens on still fails.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        error = socketErrorText(errno);
        ::close(listener);
        return kNoSocket;
    }
    return listener;
}

std::uint16_t boundPort(SocketHandle listener) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd(listener), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

AcceptedSocket acceptConnection(SocketHandle listener, const DeadPeerLimits& deadPeer) {
    AcceptedSocket accepted;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int connection = ::accept4(fd(listener), reinterpret_cast<sockaddr*>(&peer), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
        accepted.result = failure(acceptOutcome(errno), errno);
        return accepted;
    }
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    findDeadPeer(connection, deadPeer);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    accepted.handle = connection;
    accepted.peerAddress = text;
    accepted.peerPort = ntohs(peer.sin_port);
    return accepted;
}

PeerWindow followPeerWindow(SocketHandle socket, std::chrono::milliseconds unacknowledged,
                            bool suspended) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd(socket), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return {suspended, false};
    const bool drained = info.tcpi_unacked == 0 && info.tcpi_notsent_bytes == 0;
    // Nothing in flight and output waiting behind a window of zero: the system probes the window,
    // and it times those probes by TCP_USER_TIMEOUT even while the peer answers them.
    const bool windowClosed =
        info.tcpi_snd_wnd == 0 && info.tcpi_unacked == 0 && info.tcpi_notsent_bytes > 0;
    if (windowClosed == suspended) return {suspended, drained};
    if (!limitUnacknowledged(fd(socket),
                             windowClosed ? std::chrono::milliseconds(0) : unacknowledged))
        return {suspended, false};
    return {windowClosed, drained};
}

SocketResult receiveSome(SocketHandle socket, char* buffer, std::size_t capacity) {
    while (true) {
        const ssize_t got = ::recv(fd(socket), buffer, capacity, 0);
        if (got > 0) return {SocketOutcome::done, static_cast<std::size_t>(got), 0};
        if (got == 0) return {SocketOutcome::endOfStream, 0, 0};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return failure(SocketOutcome::wouldBlock, 0);
        if (endsTheConnection(errno)) return failure(SocketOutcome::endOfStream, errno);
        return failure(SocketOutcome::failed, errno);
    }
}

SocketResult sendGathered(SocketHandle socket, const std::string_view* pieces, std::size_t count) {
    iovec vectors[kMaxGatheredPieces];
    if (count > kMaxGatheredPieces) count = kMaxGatheredPieces;
    for (std::size_t i = 0; i < count; ++i)
        vectors[i] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = count;
    while (true) {
        // MSG_NOSIGNAL: a peer that is gone must not end the program with SIGPIPE.
        const ssize_t sent = ::sendmsg(fd(socket), &message, MSG_NOSIGNAL);
        if (sent >= 0) return {SocketOutcome::done, static_cast<std::size_t>(sent), 0};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return failure(SocketOutcome::wouldBlock, 0);
        if (endsTheConnection(errno)) return failure(SocketOutcome::endOfStream, errno);
        return failure(SocketOutcome::failed, errno);
    }
}

void shutDownSending(SocketHandle socket) {
    ::shutdown(fd(socket), SHUT_WR);
}

void closeSocket(SocketHandle socket) {
    ::close(fd(socket));
}

void resetAndClose(SocketHandle socket) {
    const linger reset{1, 0};
    ::setsockopt(fd(socket), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd(socket));
}

std::string socketErrorText(int error) {
    return std::strerror(error);
}

int readinessSweepMs() {
    return 0;  // poll and epoll report readiness for as long as it lasts
}

}  // namespace orvo
