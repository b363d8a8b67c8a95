#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "support/terminal_network.h"

namespace orvo::test {
namespace {

constexpr char kRelayLink[] = "orvo-relay";
constexpr char kTerminalLink[] = "orvo-terminal";

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

int openOwnNamespace() {
    return ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

// A new network namespace, made on a thread of its own so that the caller stays where it is; it
// lives as long as the returned descriptor and what is made in it.
int newNamespace() {
    int made = -1;
    std::thread([&] {
        if (::unshare(CLONE_NEWNET) == 0) made = openOwnNamespace();
    }).join();
    return made;
}

}  // namespace

TerminalNetwork::TerminalNetwork() {
    if (::geteuid() != 0) {
        error_ = QStringLiteral("needs root: network namespaces and links are made for the test");
        return;
    }
    ownNamespace_ = openOwnNamespace();
    terminalNamespace_ = newNamespace();
    if (ownNamespace_ < 0 || terminalNamespace_ < 0 || ::unshare(CLONE_NEWNET) != 0) {
        error_ = systemError("cannot make a network namespace");
        return;
    }
    // The veth pair is made in the terminal's namespace, its relay end sent to this thread's.
    const QString relayThread = QString::number(::gettid());
    const std::pair<QStringList, bool> steps[] = {
        {{"ip", "link", "set", "lo", "up"}, false},
        {{"ip", "link", "add", kTerminalLink, "type", "veth", "peer", "name", kRelayLink, "netns",
          relayThread},
         true},
        {{"ip", "address", "add", QString(kRelayAddress) + "/24", "dev", kRelayLink}, false},
        {{"ip", "link", "set", kRelayLink, "up"}, false},
        {{"ip", "address", "add", QString(kTerminalAddress) + "/24", "dev", kTerminalLink}, true},
        {{"ip", "link", "set", kTerminalLink, "up"}, true},
    };
    for (const auto& [command, inTerminalNamespace] : steps) {
        if (!run(command, inTerminalNamespace)) return;
    }
}

TerminalNetwork::~TerminalNetwork() {
    if (ownNamespace_ >= 0) {
        ::setns(ownNamespace_, CLONE_NEWNET);
        ::close(ownNamespace_);
    }
    if (terminalNamespace_ >= 0) ::close(terminalNamespace_);
}

SocketHandle TerminalNetwork::connectFromTerminal(quint16 port) const {
    int connection = -1;
    // A socket belongs to the namespace of the thread that makes it, for good.
    std::thread([&] {
        if (::setns(terminalNamespace_, CLONE_NEWNET) != 0) return;
        connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }).join();
    if (connection < 0) return kNoSocket;
    // connect(2) gives up after the send time-out.
    const timeval limit{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, kRelayAddress, &address.sin_addr);
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(connection);
        return kNoSocket;
    }
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(connection, F_SETFL, ::fcntl(connection, F_GETFL) | O_NONBLOCK);
    return connection;
}

bool TerminalNetwork::setTerminalLink(bool up) {
    return run({"ip", "link", "set", kTerminalLink, up ? "up" : "down"}, true);
}

bool TerminalNetwork::run(const QStringList& command, bool inTerminalNamespace) {
    QStringList line = command;
    if (inTerminalNamespace)
        line.prepend(
            QStringLiteral("--net=/proc/%1/fd/%2").arg(::getpid()).arg(terminalNamespace_));
    QProcess process;
    process.start(inTerminalNamespace ? QStringLiteral("nsenter") : line.takeFirst(), line);
    if (process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    const QString output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    error_ = QStringLiteral("\"%1\" failed: %2")
                 .arg(command.join(' '), output.isEmpty() ? process.errorString() : output);
    return false;
}

}  // namespace orvo::test
