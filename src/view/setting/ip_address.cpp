#include "view/setting/ip_address.h"

#include <QNetworkInterface>
#include <QStringList>

namespace orvo {
namespace {

bool usable(const QHostAddress& address) {
    const auto protocol = address.protocol();
    return (protocol == QAbstractSocket::IPv4Protocol ||
            protocol == QAbstractSocket::IPv6Protocol) &&
           !address.isLoopback() && !address.isLinkLocal();
}

bool usableIpv4(const QHostAddress& address) {
    return usable(address) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

template <typename Predicate>
std::optional<QHostAddress> firstMatching(const InterfaceAddresses& interfaces, Predicate matches) {
    for (const QList<QHostAddress>& addresses : interfaces) {
        for (const QHostAddress& address : addresses) {
            if (matches(address)) return address;
        }
    }
    return std::nullopt;
}

}  // namespace

InterfaceAddresses systemInterfaceAddresses() {
    InterfaceAddresses interfaces;
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        QList<QHostAddress> addresses;
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            addresses << entry.ip();
        }
        interfaces << addresses;
    }
    return interfaces;
}

std::optional<QHostAddress> firstUsableAddress(const InterfaceAddresses& interfaces) {
    // Terminals reach the relay over IPv4 only; an IPv6 address is shown only when there is no
    // usable IPv4 address at all.
    if (auto ipv4 = firstMatching(interfaces, usableIpv4)) return ipv4;
    return firstMatching(interfaces, usable);
}

QString describeAddress(const QHostAddress& address) {
    QStringList bytes;
    const bool ipv4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    if (ipv4) {
        const quint32 value = address.toIPv4Address();
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes << QString::number((value >> shift) & 0xff);
        }
    } else {
        const Q_IPV6ADDR value = address.toIPv6Address();
        for (quint8 byte : value.c) bytes << QString::number(byte);
    }
    const QString text = address.toString();
    return QStringLiteral("%1 %2 %3 [%4] %5")
        .arg(text, text, address.isLoopback() ? QStringLiteral("true") : QStringLiteral("false"),
             bytes.join(QStringLiteral(", ")),
             ipv4 ? QStringLiteral("IPv4") : QStringLiteral("IPv6"));
}

std::optional<QHostAddress> getIpAddress(const InterfaceAddresses& interfaces, DiagnosticLog& log) {
    const std::optional<QHostAddress> address = firstUsableAddress(interfaces);
    if (address) log.write(describeAddress(*address).toStdString());
    return address;
}

}  // namespace orvo
