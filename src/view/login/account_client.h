#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

namespace orvo {

// The outcome of one exchange with the account service.
struct AccountReply {
    int status = 0;   // the HTTP status; 0 when no reply arrived
    QByteArray body;  // the reply's body as received
    QString error;    // why no reply arrived (connection, TLS, time-out, address)
    // No connection or no reply: the service could not be reached, and a later try may.
    bool unreachable = false;
};

// Posts the sign-in to the account service: POST base URL + "/auth/login" with a JSON body.
// TLS certificates are checked by the platform's rules; a certificate that fails them fails the
// exchange. An exchange without a reply after the time-out fails too.
class AccountClient : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kReplyTimeout{30'000};

    explicit AccountClient(std::chrono::milliseconds replyTimeout = kReplyTimeout,
                           QObject* parent = nullptr);

    // Starts the exchange; `done` runs exactly once, on the event loop, unless this client is
    // destroyed first.
    void postSignIn(const QString& baseUrl, const QByteArray& body,
                    std::function<void(const AccountReply&)> done);

  private:
    QNetworkAccessManager network_;
    std::chrono::milliseconds replyTimeout_;
};

}  // namespace orvo
