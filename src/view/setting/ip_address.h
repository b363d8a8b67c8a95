#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

#include "log/diagnostic_log.h"

namespace orvo {

// The addresses of each network interface, in the order the operating system lists them.
using InterfaceAddresses = QList<QList<QHostAddress>>;

InterfaceAddresses systemInterfaceAddresses();

// The first IPv4 address, in interface order, that is neither loopback nor link-local; when there
// is none, the first such address of any family; nothing when no interface has one.
std::optional<QHostAddress> firstUsableAddress(const InterfaceAddresses& interfaces);

// The address, its host name, whether it is loopback, its raw bytes and its family, separated
// by spaces: "192.0.2.2 192.0.2.2 false [192, 0, 2, 2] IPv4".
QString describeAddress(const QHostAddress& address);

// The computer's address for the settings screen; writes its description to the log.
std::optional<QHostAddress> getIpAddress(const InterfaceAddresses& interfaces, DiagnosticLog& log);

}  // namespace orvo
