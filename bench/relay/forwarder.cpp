#include "forwarder.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvo::bench {
namespace {

constexpr std::string_view kRegister = "\"register_client\"";
constexpr std::string_view kProductKey = "\"from_product_code\":\"";
constexpr std::string_view kAck = "{\"cmd\":\"ack_register_client\",\"status\":200}^EOM^";
constexpr std::string_view kHeartbeat = "{\"cmd\":\"heartbeat\"}^EOM^";
constexpr std::size_t kReadSize = 64 * 1024;
constexpr int kHeartbeatSeconds = 10;

void watch(int epoll, int fd, std::uint32_t events, int operation) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    ::epoll_ctl(epoll, operation, fd, &event);
}

}  // namespace

Forwarder::Forwarder(int listener, Routes routes)
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      listener_(listener),
      heartbeatTimer_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      routes_(std::move(routes)),
      readBuffer_(kReadSize) {
    itimerspec period{};
    period.it_interval.tv_sec = kHeartbeatSeconds;
    period.it_value.tv_sec = kHeartbeatSeconds;
    ::timerfd_settime(heartbeatTimer_, 0, &period, nullptr);
    watch(epoll_, listener_, EPOLLIN, EPOLL_CTL_ADD);
    watch(epoll_, heartbeatTimer_, EPOLLIN, EPOLL_CTL_ADD);
}

Forwarder::~Forwarder() {
    for (const auto& [fd, connection] : connections_) ::close(fd);
    ::close(heartbeatTimer_);
    ::close(epoll_);
}

void Forwarder::run() {
    epoll_event events[256];
    while (true) {
        const int count = ::epoll_wait(epoll_, events, 256, -1);
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listener_) {
                accept();
                continue;
            }
            if (fd == heartbeatTimer_) {
                std::uint64_t expirations = 0;
                [[maybe_unused]] const auto got =
                    ::read(heartbeatTimer_, &expirations, sizeof expirations);
                heartbeat();
                continue;
            }
            const auto found = connections_.find(fd);
            if (found == connections_.end()) continue;
            Connection& connection = *found->second;
            if (events[i].events & EPOLLOUT) flush(connection);
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) readFrom(connection);
        }
    }
}

void Forwarder::accept() {
    while (true) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        setNoDelay(fd);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connections_.emplace(fd, std::move(connection));
        watch(epoll_, fd, EPOLLIN, EPOLL_CTL_ADD);
    }
}

void Forwarder::readFrom(Connection& connection) {
    const int fd = connection.fd;
    while (true) {
        const ssize_t got = ::recv(connection.fd, readBuffer_.data(), readBuffer_.size(), 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            drop(connection);
            return;
        }
        if (got < 0) return;
        connection.input.append(std::string_view(readBuffer_.data(), std::size_t(got)));
        connection.input.takeMessages([&](std::string_view piece, std::string_view frame) {
            handleFrame(connection, piece, frame);
            return orvo::AfterMessage::next;
        });
        flushDirty();
        // A sender that receives its own messages may have failed its write and been dropped.
        if (!connections_.contains(fd)) return;
    }
}

void Forwarder::handleFrame(Connection& sender, std::string_view piece, std::string_view frame) {
    if (sender.productCode.empty()) {
        if (piece.find(kRegister) == std::string_view::npos) return;
        const std::size_t key = piece.find(kProductKey);
        if (key == std::string_view::npos) return;
        const std::size_t start = key + kProductKey.size();
        const std::size_t end = piece.find('"', start);
        if (end == std::string_view::npos) return;
        registerAs(sender, piece.substr(start, end - start));
        queue(sender, kAck);
        return;
    }
    for (const std::vector<Connection*>* receivers : sender.receivers) {
        if (receivers == nullptr) break;
        for (Connection* receiver : *receivers) queue(*receiver, frame);
    }
}

void Forwarder::registerAs(Connection& connection, std::string_view productCode) {
    connection.productCode = productCode;
    byProductCode_[connection.productCode].push_back(&connection);
    const auto route = routes_.find(connection.productCode);
    if (route == routes_.end()) return;
    std::size_t next = 0;
    for (const std::string& receiverCode : route->second) {
        if (next == std::size(connection.receivers)) break;
        connection.receivers[next++] = &byProductCode_[receiverCode];
    }
}

void Forwarder::queue(Connection& receiver, std::string_view bytes) {
    receiver.output.append(bytes);
    if (!receiver.dirty) {
        receiver.dirty = true;
        dirty_.push_back(&receiver);
    }
}

void Forwarder::flushDirty() {
    for (Connection* connection : dirty_) connection->dirty = false;
    // A failed write drops its connection, which must not happen while dirty_ is walked.
    std::vector<Connection*> failed;
    for (Connection* connection : dirty_) {
        if (!connection->output.flush(connection->fd)) {
            failed.push_back(connection);
            continue;
        }
        const bool wantsWrite = !connection->output.empty();
        if (wantsWrite != connection->writeWatched) {
            connection->writeWatched = wantsWrite;
            watch(epoll_, connection->fd, wantsWrite ? EPOLLIN | EPOLLOUT : EPOLLIN, EPOLL_CTL_MOD);
        }
    }
    dirty_.clear();
    for (Connection* connection : failed) drop(*connection);
}

void Forwarder::flush(Connection& connection) {
    queue(connection, {});
    flushDirty();
}

void Forwarder::heartbeat() {
    for (const auto& [fd, connection] : connections_) {
        if (!connection->productCode.empty()) queue(*connection, kHeartbeat);
    }
    flushDirty();
}

void Forwarder::drop(Connection& connection) {
    if (!connection.productCode.empty()) {
        auto& sameCode = byProductCode_[connection.productCode];
        sameCode.erase(std::ranges::find(sameCode, &connection));
    }
    std::erase(dirty_, &connection);
    const int fd = connection.fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    connections_.erase(fd);
}

}  // namespace orvo::bench
