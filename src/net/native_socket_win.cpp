#include <winsock2.h>
#include <ws2tcpip.h>
// mstcpip.h and windows.h after winsock2.h
#include <mstcpip.h>
#include <windows.h>

#include <string>

#include "net/native_socket.h"
#include "net/server_limits.h"

namespace orvo {
namespace {

SOCKET sock(SocketHandle socket) {
    return static_cast<SOCKET>(socket);
}

SocketResult failure(SocketOutcome outcome, int error) {
    return {outcome, 0, error};
}

void startWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// Errors that end a connection for good: the peer is gone, whichever way it went.
bool endsTheConnection(int error) {
    switch (error) {
        case WSAECONNRESET:
        case WSAECONNABORTED:
        case WSAENETRESET:
        case WSAESHUTDOWN:
        case WSAENOTCONN:
        case WSAETIMEDOUT:
        case WSAEHOSTUNREACH:
        case WSAENETUNREACH:
            return true;
        default:
            return false;
    }
}

SocketOutcome acceptOutcome(int error) {
    switch (error) {
        case WSAEWOULDBLOCK:
            return SocketOutcome::wouldBlock;
        // The connection went before it was taken: the next one may be fine.
        case WSAECONNRESET:
        case WSAEINTR:
        case WSAEINPROGRESS:
        case WSAENETDOWN:
            return SocketOutcome::transient;
        case WSAEMFILE:
        case WSAENOBUFS:
        case WSA_NOT_ENOUGH_MEMORY:
            return SocketOutcome::exhausted;
        default:
            return SocketOutcome::failed;
    }
}

void keepFromChildProcesses(SOCKET socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

// IPPROTO_TCP options of the Windows SDK's ws2ipdef.h that mingw-w64's headers leave out.
constexpr int kTcpMaxRetransmitSeconds = 5;  // TCP_MAXRT
constexpr int kTcpKeepAliveCount = 16;       // TCP_KEEPCNT, Windows 10 1703 and later

void findDeadPeer(SOCKET socket, const DeadPeerLimits& limits) {
    tcp_keepalive keepAlive{};
    keepAlive.onoff = 1;
    keepAlive.keepalivetime = static_cast<ULONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(limits.keepAliveIdle).count());
    keepAlive.keepaliveinterval = static_cast<ULONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(limits.keepAliveInterval).count());
    DWORD returned = 0;
    ::WSAIoctl(socket, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned,
               nullptr, nullptr);
    // Refused before Windows 10 1703, which sends 10 probes.
    const DWORD probes = static_cast<DWORD>(limits.keepAliveProbes);
    ::setsockopt(socket, IPPROTO_TCP, kTcpKeepAliveCount, reinterpret_cast<const char*>(&probes),
                 sizeof probes);
    const DWORD seconds =
        static_cast<DWORD>(std::chrono::ceil<std::chrono::seconds>(limits.unacknowledged).count());
    ::setsockopt(socket, IPPROTO_TCP, kTcpMaxRetransmitSeconds,
                 reinterpret_cast<const char*>(&seconds), sizeof seconds);
}

}  // namespace

SocketHandle openListeningSocket(std::uint16_t port, std::string& error) {
    startWinsock();
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        error = socketErrorText(WSAGetLastError());
        return kNoSocket;
    }
    keepFromChildProcesses(listener);
    // Neither SO_EXCLUSIVEADDRUSE nor SO_REUSEADDR. With the first, connections this listener
    // accepts would keep the port from being bound again while they live, and they stay open
    // through a pause: run would fail until the last of them closed. Without options the port
    // is still guarded (Windows Server 2003 and later): no second socket binds it for all
    // addresses, and one that binds a single address of this machine, with SO_REUSEADDR or
    // without, must pass an access check that a program of another account fails.
    u_long nonBlocking = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::ioctlsocket(listener, FIONBIO, &nonBlocking) != 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        error = socketErrorText(WSAGetLastError());
        ::closesocket(listener);
        return kNoSocket;
    }
    return static_cast<SocketHandle>(listener);
}

std::uint16_t boundPort(SocketHandle listener) {
    sockaddr_in address{};
    int length = sizeof address;
    if (::getsockname(sock(listener), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

AcceptedSocket acceptConnection(SocketHandle listener, const DeadPeerLimits& deadPeer) {
    AcceptedSocket accepted;
    sockaddr_in peer{};
    int length = sizeof peer;
    const SOCKET connection = ::accept(sock(listener), reinterpret_cast<sockaddr*>(&peer), &length);
    if (connection == INVALID_SOCKET) {
        const int error = WSAGetLastError();
        accepted.result = failure(acceptOutcome(error), error);
        return accepted;
    }
    keepFromChildProcesses(connection);
    // An accepted socket inherits the listener's event selection, which already makes it
    // non-blocking (and refuses FIONBIO); otherwise this makes it so.
    u_long nonBlocking = 1;
    ::ioctlsocket(connection, FIONBIO, &nonBlocking);
    const BOOL on = TRUE;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                 sizeof on);
    findDeadPeer(connection, deadPeer);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    accepted.handle = static_cast<SocketHandle>(connection);
    accepted.peerAddress = text;
    accepted.peerPort = ntohs(peer.sin_port);
    return accepted;
}

PeerWindow followPeerWindow(SocketHandle, std::chrono::milliseconds, bool) {
    // TCP_MAXRT stays as set: whether Windows times the probes of a closed window by it too is
    // not known here (Wine has neither TCP_MAXRT nor SIO_TCP_INFO); the held-terminal test on a
    // real Windows shows it.
    return {};
}

SocketResult receiveSome(SocketHandle socket, char* buffer, std::size_t capacity) {
    const int got = ::recv(sock(socket), buffer, static_cast<int>(capacity), 0);
    if (got > 0) return {SocketOutcome::done, static_cast<std::size_t>(got), 0};
    if (got == 0) return {SocketOutcome::endOfStream, 0, 0};
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return failure(SocketOutcome::wouldBlock, 0);
    if (endsTheConnection(error)) return failure(SocketOutcome::endOfStream, error);
    return failure(SocketOutcome::failed, error);
}

SocketResult sendGathered(SocketHandle socket, const std::string_view* pieces, std::size_t count) {
    WSABUF buffers[kMaxGatheredPieces];
    if (count > kMaxGatheredPieces) count = kMaxGatheredPieces;
    for (std::size_t i = 0; i < count; ++i)
        buffers[i] = {static_cast<ULONG>(pieces[i].size()), const_cast<char*>(pieces[i].data())};
    DWORD sent = 0;
    if (::WSASend(sock(socket), buffers, static_cast<DWORD>(count), &sent, 0, nullptr, nullptr) ==
        0)
        return {SocketOutcome::done, sent, 0};
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return failure(SocketOutcome::wouldBlock, 0);
    if (endsTheConnection(error)) return failure(SocketOutcome::endOfStream, error);
    return failure(SocketOutcome::failed, error);
}

void shutDownSending(SocketHandle socket) {
    ::shutdown(sock(socket), SD_SEND);
}

void closeSocket(SocketHandle socket) {
    ::closesocket(sock(socket));
}

void resetAndClose(SocketHandle socket) {
    const linger reset{1, 0};
    ::setsockopt(sock(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
                 sizeof reset);
    ::closesocket(sock(socket));
}

int readinessSweepMs() {
    return 100;
}

std::string socketErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8;
    if (length > 0 && text != nullptr) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr,
                                              0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), bytes, nullptr,
                            nullptr);
        while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
            utf8.pop_back();
    }
    LocalFree(text);
    if (utf8.empty()) utf8 = "Winsock error " + std::to_string(error);
    return utf8;
}

}  // namespace orvo
