#pragma once

#include <QtGlobal>

#include "net/native_socket.h"

namespace orvo::test {

// A TCP connection to 127.0.0.1 at the port, connected before it returns and non-blocking from
// then on; kNoSocket when it cannot connect.
SocketHandle connectToLoopback(quint16 port);

}  // namespace orvo::test
