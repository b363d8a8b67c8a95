#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstring>

namespace orvo::test {

// A datagram socket bound to a path, as a service manager's or a journal's end is: the test
// reads what the program sends there.
class BoundDatagramSocket {
  public:
    explicit BoundDatagramSocket(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        std::memcpy(address.sun_path, bytes.constData(),
                    std::min<std::size_t>(bytes.size(), sizeof address.sun_path - 1));
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundDatagramSocket() { ::close(fd_); }
    BoundDatagramSocket(const BoundDatagramSocket&) = delete;
    BoundDatagramSocket& operator=(const BoundDatagramSocket&) = delete;

    bool bound() const { return bound_; }

    // The next datagram, or an empty one after the time-out (0: what has arrived already).
    QByteArray next(int timeoutMs) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) != 1) return {};
        char buffer[8192];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 ? QByteArray(buffer, got) : QByteArray();
    }

  private:
    int fd_ = -1;
    bool bound_ = false;
};

}  // namespace orvo::test
