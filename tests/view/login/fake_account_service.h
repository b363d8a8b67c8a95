#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <memory>

class QTcpServer;
class QTcpSocket;

// A stand-in account service on 127.0.0.1: records each HTTP request and answers it with the
// status and body it was given, or never answers when silent. With a TLS configuration it
// speaks HTTPS.
class FakeAccountService : public QObject {
    Q_OBJECT

  public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };

    explicit FakeAccountService(const QSslConfiguration* tls = nullptr);
    ~FakeAccountService() override;

    QString baseUrl() const;
    void answer(int status, const QByteArray& body);
    // Answers with a redirect to `location`.
    void redirect(int status, const QString& location);
    void staySilent() { silent_ = true; }
    // Stops listening: connections are refused, as by a service that is down or not yet
    // reachable, until it comes online again on the same port.
    void goOffline();
    bool comeOnline();

    QList<Request> requests;

  private:
    void serve(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> server_;
    quint16 port_ = 0;
    bool tls_ = false;
    bool silent_ = false;
    int status_ = 200;
    QByteArray body_;
    QByteArray location_;
};

// A self-signed certificate for 127.0.0.1, made with openssl for this test run.
struct TestCertificate {
    QSslConfiguration serverConfiguration;
    QSslCertificate certificate;
    QString error;  // set when openssl could not make it
};
TestCertificate makeTestCertificate(const QString& directory);
