#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

#include "net/diagnostic_log.h"

namespace orvo {

// The addresses of each network interface, in the order the operating system lists them.
using InterfaceAddresses = QList<QList<QHostAddress>>;

InterfaceAddresses systemInterfaceAddresses();

// The first address of the first interface that has one which is neither loopback nor
// link-local; nothing when no interface has such an address.
std::optional<QHostAddress> firstUsableAddress(const InterfaceAddresses& interfaces);

// The address, its host name, whether it is loopback, its raw bytes and its family, separated
// by spaces: "192.0.2.2 192.0.2.2 false [192, 0, 2, 2] IPv4".
QString describeAddress(const QHostAddress& address);

// The computer's address for the settings screen; writes its description to the log.
std::optional<QHostAddress> getIpAddress(const InterfaceAddresses& interfaces, DiagnosticLog& log);

}  // namespace orvo
