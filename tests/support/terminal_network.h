#pragma once

#include <QString>
#include <QStringList>

#include "net/native_socket.h"

namespace orvo::test {

// A network of the test's own in which a terminal can vanish without a word (Linux, as root).
// The calling thread, and every process it starts from then on, moves into a new network
// namespace (the relay's, with loopback up); a second one, the terminal's, is joined to it by a
// veth pair with kRelayAddress on the relay's side and kTerminalAddress on the terminal's.
// Taking the terminal's link down leaves its connections as a power cut or a lost Wi-Fi does:
// nothing arrives from them and nothing reaches them, and neither side is told. The calling
// thread returns to its own namespace when this goes, and the namespaces with their link go with
// the last socket made in them.
class TerminalNetwork {
  public:
    static constexpr char kRelayAddress[] = "10.231.0.1";
    static constexpr char kTerminalAddress[] = "10.231.0.2";

    TerminalNetwork();
    ~TerminalNetwork();
    TerminalNetwork(const TerminalNetwork&) = delete;
    TerminalNetwork& operator=(const TerminalNetwork&) = delete;

    // Empty once the network is there; otherwise why it could not be made.
    QString error() const { return error_; }
    // A TCP connection from the terminal's namespace to kRelayAddress at the port, connected and
    // then non-blocking; kNoSocket when it cannot connect within a few seconds.
    SocketHandle connectFromTerminal(quint16 port) const;
    // Takes the terminal's side of the link down or brings it up again.
    bool setTerminalLink(bool up);

  private:
    // Runs a program in the relay's namespace, or in the terminal's (through nsenter).
    bool run(const QStringList& command, bool inTerminalNamespace = false);

    QString error_;
    int ownNamespace_ = -1;
    int terminalNamespace_ = -1;
};

}  // namespace orvo::test
