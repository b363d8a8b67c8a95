#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace orvo::test {

inline constexpr char kTerminator[] = "^EOM^";

// The message a test terminal registers with.
inline QByteArray registrationMessage(const QString& productCode, const QString& deviceId) {
    return QStringLiteral(
               "{\"cmd\":\"register_client\",\"message_id\":\"reg-%1\","
               "\"from_product_code\":\"%2\",\"from_device_id\":\"%1\"}")
        .arg(deviceId, productCode)
        .toUtf8();
}

// Every complete frame in what a terminal received, terminators removed.
inline QList<QByteArray> completeFrames(const QByteArray& received) {
    constexpr qsizetype kTerminatorSize = sizeof kTerminator - 1;
    QList<QByteArray> frames;
    qsizetype start = 0;
    for (qsizetype end = received.indexOf(kTerminator); end >= 0;
         end = received.indexOf(kTerminator, start)) {
        frames.append(received.mid(start, end - start));
        start = end + kTerminatorSize;
    }
    return frames;
}

}  // namespace orvo::test
