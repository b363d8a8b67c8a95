/*
 * Decides after a sign-in reply whether an update goes to the external updater. handOffUpdate
 * checks the offer, the platform and the operator's answer in that order, and only then builds the
 * arguments and starts the process. Each early exit leads to the home screen; only bad update data
 * or a failed start fails the sign-in.
 */
#include "view/login/update_handoff.h"

#include <QJsonValue>

namespace orvo {
namespace {

constexpr int kAnswerYes = 6;

// Base64 is plain ASCII, so fromLatin1 loses nothing, and no space, quote or Hangul reaches the
// command line: "Y" becomes "WQ==".
QString base64Utf8(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

}  // namespace

bool updateOffered(const QJsonObject& data) {
    // An absent member reads as undefined and compares unequal, as do "y" and true, so they all
    // mean no update.
    return data.value(QLatin1String("update_available")) == QJsonValue(QStringLiteral("Y"));
}

std::optional<QStringList> updaterArguments(const QJsonObject& data, QString* error) {
    // Three entries here and a name with its value for each of three members make 3 + 2 x 3 = 9.
    QStringList arguments{QStringLiteral("-v2"), QStringLiteral("title"),
                          base64Utf8(QStringLiteral("오르보 주문접수서버"))};
    for (const QString& member : {QStringLiteral("update_url"), QStringLiteral("update_autorun"),
                                  QStringLiteral("update_version")}) {
        const QJsonValue value = data.value(member);
        // toString() would turn an absent member or a number into an empty text without notice; an
        // empty string does pass.
        if (!value.isString()) {
            *error = QStringLiteral("업데이트 정보의 \"%1\"이 문자열이 아닙니다").arg(member);
            return std::nullopt;
        }
        arguments << member << base64Utf8(value.toString());
    }
    return arguments;
}

QString updaterPath(const QString& appSupportPath) {
    return appSupportPath + QStringLiteral("/updater/tq-updater.exe");
}

HandOffOutcome handOffUpdate(const QJsonObject& data, const UpdateHandOff& handOff,
                             QString* error) {
    if (!updateOffered(data)) return HandOffOutcome::OpenHome;
    if (handOff.platform != HostPlatform::Windows) {
        handOff.log->write(
            "이 플랫폼에서는 업데이트를 업데이트 프로그램에 넘기지 않습니다 (제공된 버전 " +
            data.value(QLatin1String("update_version")).toString().toStdString() + ")");
        return HandOffOutcome::OpenHome;
    }
    const int answer = handOff.askMessageBox(
        QStringLiteral("새로운 업데이트가 있습니다.\r\n지금 업데이트 하시겠습니까?"),
        QStringLiteral("오르보 주문접수서버"));
    // No, or a box that could not be shown: go on as without an update.
    if (answer != kAnswerYes) return HandOffOutcome::OpenHome;

    // Checked only after Yes, so malformed update data cannot fail the sign-in of an operator who
    // declines.
    const std::optional<QStringList> arguments = updaterArguments(data, error);
    if (!arguments) return HandOffOutcome::Failed;
    QString startError;
    if (!handOff.startProcess(updaterPath(handOff.appSupportPath), *arguments, &startError)) {
        *error = QStringLiteral("업데이트 프로그램을 시작하지 못했습니다: %1").arg(startError);
        return HandOffOutcome::Failed;
    }
    return HandOffOutcome::ProgramEnds;
}

}  // namespace orvo
