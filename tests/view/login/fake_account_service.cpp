#include "view/login/fake_account_service.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

FakeAccountService::FakeAccountService(const QSslConfiguration* tls) : tls_(tls != nullptr) {
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
    server_->listen(QHostAddress::LocalHost, 0);
    port_ = server_->serverPort();
}

FakeAccountService::~FakeAccountService() = default;

QString FakeAccountService::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_);
}

void FakeAccountService::goOffline() {
    server_->close();
}

bool FakeAccountService::comeOnline() {
    return server_->listen(QHostAddress::LocalHost, port_);
}

void FakeAccountService::answer(int status, const QByteArray& body) {
    silent_ = false;
    status_ = status;
    body_ = body;
    location_.clear();
}

void FakeAccountService::redirect(int status, const QString& location) {
    answer(status, QByteArray());
    location_ = location.toUtf8();
}

void FakeAccountService::serve(QTcpSocket* socket) {
    auto* received = new QByteArray;
    connect(socket, &QObject::destroyed, this, [received] { delete received; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
        received->append(socket->readAll());
        const qsizetype headerEnd = received->indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        Request request;
        const QList<QByteArray> lines = received->left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
            }
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (received->size() < headerEnd + 4 + length) return;
        request.body = received->mid(headerEnd + 4, length);
        received->clear();
        requests << request;
        if (silent_) return;
        socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(status_) + " Reply\r\n" +
                      (location_.isEmpty() ? QByteArray() : "Location: " + location_ + "\r\n") +
                      "Content-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
        socket->disconnectFromHost();
    });
}

TestCertificate makeTestCertificate(const QString& directory) {
    TestCertificate result;
    const QString keyFile = directory + QStringLiteral("/key.pem");
    const QString certificateFile = directory + QStringLiteral("/certificate.pem");
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyFile, "-out", certificateFile});
    if (!openssl.waitForFinished(60'000) || openssl.exitCode() != 0) {
        result.error = QStringLiteral("openssl failed: ") +
                       QString::fromLocal8Bit(openssl.readAllStandardError());
        return result;
    }
    QFile keyText(keyFile);
    QFile certificateText(certificateFile);
    keyText.open(QIODevice::ReadOnly);
    certificateText.open(QIODevice::ReadOnly);
    result.certificate = QSslCertificate(certificateText.readAll(), QSsl::Pem);
    const QSslKey key(keyText.readAll(), QSsl::Rsa, QSsl::Pem);
    result.serverConfiguration = QSslConfiguration::defaultConfiguration();
    result.serverConfiguration.setLocalCertificate(result.certificate);
    result.serverConfiguration.setPrivateKey(key);
    return result;
}
