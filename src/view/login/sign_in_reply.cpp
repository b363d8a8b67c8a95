#include "view/login/sign_in_reply.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace orvo {

SignInOutcome sortReply(const AccountReply& reply, QString* reason) {
    if (reply.status == 0) {
        *reason = reply.error;
        return reply.unreachable ? SignInOutcome::Unreachable : SignInOutcome::Failed;
    }
    if (reply.status == 200) return SignInOutcome::Accepted;
    if (reply.status >= 201 && reply.status <= 299) return SignInOutcome::Refused;
    *reason = QStringLiteral("계정 서비스가 HTTP %1 로 응답했습니다").arg(reply.status);
    return SignInOutcome::Failed;
}

std::optional<QJsonObject> acceptedSignInData(const QByteArray& body, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("로그인 응답이 JSON이 아닙니다: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("로그인 응답이 JSON 객체가 아닙니다");
        return std::nullopt;
    }
    const QJsonObject reply = document.object();
    if (reply.contains(QLatin1String("authorization")) &&
        !reply.value(QLatin1String("authorization")).isString()) {
        *error = QStringLiteral("로그인 응답의 \"authorization\"이 문자열이 아닙니다");
        return std::nullopt;
    }
    if (!reply.value(QLatin1String("data")).isObject()) {
        *error = QStringLiteral("로그인 응답에 \"data\" 객체가 없습니다");
        return std::nullopt;
    }
    return reply.value(QLatin1String("data")).toObject();
}

}  // namespace orvo
