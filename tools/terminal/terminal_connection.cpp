#include "terminal/terminal_connection.h"

namespace orvo::terminal {

std::string TerminalConnection::open(const std::string& host, std::uint16_t port, int timeoutMs) {
    socket_.connectToHost(QString::fromStdString(host), port);
    if (socket_.waitForConnected(timeoutMs)) {
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return {};
    }
    const std::string reason = socket_.error() == QAbstractSocket::SocketTimeoutError
                                   ? "no answer within " + std::to_string(timeoutMs / 1000) + " s"
                                   : socket_.errorString().toStdString();
    return "cannot connect to " + host + ":" + std::to_string(port) + ": " + reason;
}

std::string TerminalConnection::send(std::string_view bytes) {
    if (socket_.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        return "cannot send: " + socket_.errorString().toStdString();
    }
    while (socket_.bytesToWrite() > 0) {
        if (!socket_.waitForBytesWritten(5000))
            return "cannot send: " + socket_.errorString().toStdString();
    }
    return {};
}

TerminalConnection::Read TerminalConnection::receive(int timeoutMs, std::string& received) {
    if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(timeoutMs)) {
        return socket_.state() == QAbstractSocket::ConnectedState ? Read::timeout : Read::closed;
    }
    const QByteArray bytes = socket_.readAll();
    received.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return Read::data;
}

}  // namespace orvo::terminal
