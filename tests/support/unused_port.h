#pragma once

#include <QTcpServer>

namespace orvo::test {

// A port that nothing listened on a moment ago; another program may still take it first.
inline quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

}  // namespace orvo::test
