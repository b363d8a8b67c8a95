#include "view/login/account_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "view/login/address_for_log.h"

namespace orvo {
namespace {

// Failures of the network itself (a PC whose network comes up late, a service that is down),
// as opposed to an answer that waiting does not change: a certificate the platform refuses, an
// unusable address.
bool isUnreachable(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return true;
        default:
            return false;
    }
}

}  // namespace

AccountClient::AccountClient(std::chrono::milliseconds replyTimeout, QObject* parent)
    : QObject(parent), replyTimeout_(replyTimeout) {}

void AccountClient::postSignIn(const QString& baseUrl, const QByteArray& body,
                               std::function<void(const AccountReply&)> done) {
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl url(base + QStringLiteral("/auth/login"), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        AccountReply failed;
        failed.error = QStringLiteral("계정 서비스 주소가 올바른 http(s) 주소가 아닙니다: %1")
                           .arg(addressForLog(baseUrl));
        QTimer::singleShot(0, this, [done = std::move(done), failed] { done(failed); });
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A redirect is a reply outside 200-299 like any other: the sign-in fails and the password
    // is not posted on to wherever the redirect points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network_.post(request, body);

    auto timedOut = std::make_shared<bool>(false);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(replyTimeout_);

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(replyTimeout_).count();
    connect(reply, &QNetworkReply::finished, this,
            [reply, timedOut, seconds, done = std::move(done)] {
                reply->deleteLater();
                AccountReply result;
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (*timedOut) {
                    result.error =
                        QStringLiteral("계정 서비스가 %1초 안에 응답하지 않았습니다").arg(seconds);
                    result.unreachable = true;
                } else if (status.isValid()) {
                    result.status = status.toInt();
                    result.body = reply->readAll();
                } else {
                    result.error = QStringLiteral("계정 서비스와 통신하지 못했습니다: %1")
                                       .arg(reply->errorString());
                    result.unreachable = isUnreachable(reply->error());
                }
                done(result);
            });
}

}  // namespace orvo
