#include "view/login/sign_in_flow.h"

#include <QPointer>
#include <QUrl>
#include <algorithm>

#include "platform/version_info.h"
#include "view/login/address_for_log.h"
#include "view/login/sign_in_request.h"
#include "view/login/update_handoff.h"

namespace orvo {

const QString SignInFlow::kAccountError = QStringLiteral("계정정보를 확인하세요.");

SignInFlow::SignInFlow(LoginContext context, Alert alert, QObject* parent)
    : SignInFlow(context, rememberedPasswordIn(*context.preferences), std::move(alert), parent) {}

SignInFlow::SignInFlow(LoginContext context, RememberedPassword password, Alert alert,
                       QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      password_(std::move(password)),
      alert_(std::move(alert)),
      client_(context_.replyTimeout),
      nextRetryPause_(context_.firstRetryPause) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &SignInFlow::signInAutomatically);
}

void SignInFlow::initData() {
    if (initialised_) return;
    initialised_ = true;
    Preferences& preferences = *context_.preferences;
    const bool autoLogin = preferences.autoLogin();
    form_.loginId = preferences.userId();
    form_.autoLogin = autoLogin;
    emit formFilled();
    preferences.setAutoLogin(autoLogin);
    // The secret store may wait for the operator (an unlock prompt): the password and the
    // automatic sign-in follow when it answers, and the relay serves meanwhile.
    QPointer<SignInFlow> self(this);
    DiagnosticLog* log = context_.log;
    password_.load([self, log, autoLogin](const QString& password, const QString& error) {
        if (!error.isEmpty()) {
            log->write("저장된 비밀번호를 읽지 못했습니다: " + error.toStdString());
            log->flush();
        } else if (password.isEmpty() && autoLogin) {
            log->write(
                "자동 로그인: 저장된 비밀번호가 없습니다 (저장되지 않았거나 키링 잠금 "
                "해제가 취소되었습니다)");
            log->flush();
        }
        if (!self) return;
        // What the operator typed meanwhile stays.
        if (self->form_.password.isEmpty() && !password.isEmpty()) {
            self->form_.password = password;
            emit self->formFilled();
        }
        if (autoLogin) self->signInAutomatically();
    });
}

QString SignInFlow::accountBaseUrl() const {
    if (!context_.accountUrlOverride.isEmpty()) return context_.accountUrlOverride;
    return context_.preferences->accountBaseUrl();
}

void SignInFlow::validateAndSave() {
    if (busy_) return;
    retryTimer_.stop();
    automatic_ = false;
    signIn();
}

void SignInFlow::signInAutomatically() {
    if (busy_) return;
    automatic_ = true;
    signIn();
}

void SignInFlow::retryAutomaticSignInLater() {
    const std::chrono::milliseconds pause = nextRetryPause_;
    nextRetryPause_ = std::min(nextRetryPause_ * 2, context_.longestRetryPause);
    context_.log->write("자동 로그인: 계정 서비스에 연결하지 못해 " +
                        QString::number(pause.count() / 1000.0).toStdString() +
                        "초 후 다시 시도합니다");
    context_.log->flush();
    retryTimer_.start(pause);
}

void SignInFlow::signIn() {
    idCheck_ =
        form_.loginId.isEmpty() ? QStringLiteral("아이디는 반드시 입력하셔야 합니다.") : QString();
    passwordCheck_ =
        form_.password.isEmpty() ? QStringLiteral("암호는 반드시 입력해야 합니다.") : QString();
    emit stateChanged();
    if (!idCheck_.isEmpty() || !passwordCheck_.isEmpty()) return;

    loginId_ = form_.loginId;
    loginPassword_ = form_.password;
    setBusy(true);

    const QString baseUrl = accountBaseUrl();
    if (baseUrl.isEmpty()) {
        fail(
            QStringLiteral("계정 서비스 주소가 설정되지 않았습니다: 설정 \"account_base_url\" 또는 "
                           "--account-url 이 필요합니다"));
        emit finished(SignInOutcome::Failed);
        return;
    }
    if (QUrl(baseUrl).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        // Stores may run their account service without TLS: allowed, but never silently.
        context_.log->write(
            "경고: 계정 서비스가 http 주소입니다. 비밀번호가 암호화되지 않은 채 "
            "네트워크로 전송됩니다: " +
            addressForLog(baseUrl).toStdString());
        context_.log->flush();
    }
    const QByteArray body = signInBody(loginId_, loginPassword_, programVersionInfo(),
                                       context_.platform, context_.localDeviceId);
    client_.postSignIn(baseUrl, body, [this](const AccountReply& reply) { onReply(reply); });
}

void SignInFlow::onReply(const AccountReply& reply) {
    QString reason;
    const SignInOutcome outcome = sortReply(reply, &reason);
    switch (outcome) {
        case SignInOutcome::Refused:
            // The service refused the account: shown on the form, not logged.
            signInFailed_ = true;
            setBusy(false);
            emit finished(outcome);
            return;
        case SignInOutcome::Unreachable:
            fail(reason);
            // Only a service that could not be reached is tried again: any answer, a refusal
            // included, ends the automatic tries.
            if (automatic_) retryAutomaticSignInLater();
            emit finished(outcome);
            return;
        case SignInOutcome::Failed:
            fail(reason);
            emit finished(outcome);
            return;
        case SignInOutcome::Accepted:
            break;
    }
    if (context_.preferences->userId() != loginId_) {
        QPointer<SignInFlow> self(this);
        const QByteArray body = reply.body;
        alert_(QStringLiteral("오르보"),
               QStringLiteral("새로운 계정으로 로그인합니다. 이전 계정에서 사용하던 데이터를 "
                              "초기화합니다."),
               [self, body] {
                   if (self) self->continueAccepted(body);
               });
        return;
    }
    continueAccepted(reply.body);
}

void SignInFlow::continueAccepted(const QByteArray& body) {
    // Stored before the body is read, so they stand even when the body turns out unusable.
    Preferences& preferences = *context_.preferences;
    preferences.setUserId(loginId_);
    const bool autoLogin = form_.autoLogin;
    preferences.setAutoLogin(autoLogin);
    if (autoLogin) {
        // Stored in the background; should it fail, the next start must not try an automatic
        // sign-in without a password.
        DiagnosticLog* log = context_.log;
        Preferences* store = &preferences;
        password_.store(loginPassword_, [log, store](bool stored, const QString& why) {
            if (stored) return;
            store->setAutoLogin(false);
            log->write("비밀번호를 저장하지 못해 자동 로그인을 끕니다: " + why.toStdString());
            log->flush();
        });
    }

    QString error;
    const std::optional<QJsonObject> data = acceptedSignInData(body, &error);
    if (!data) {
        fail(error);
        emit finished(SignInOutcome::Failed);
        return;
    }
    const UpdateHandOff handOff{context_.platform, context_.appSupportPath, context_.askMessageBox,
                                context_.startProcess, context_.log};
    switch (handOffUpdate(*data, handOff, &error)) {
        case HandOffOutcome::OpenHome:
            context_.log->flush();
            // busy stays on: the home screen takes the sign-in screen down.
            emit finished(SignInOutcome::Accepted);
            context_.openHome();
            return;
        case HandOffOutcome::ProgramEnds:
            emit finished(SignInOutcome::Accepted);
            context_.exitProgram(0);
            return;
        case HandOffOutcome::Failed:
            fail(error);
            emit finished(SignInOutcome::Failed);
            return;
    }
}

void SignInFlow::fail(const QString& reason) {
    context_.log->write("로그인 실패: " + withoutUserInfo(reason).toStdString());
    context_.log->flush();
    signInFailed_ = true;
    setBusy(false);
}

void SignInFlow::setBusy(bool busy) {
    busy_ = busy;
    emit stateChanged();
}

QString SignInFlow::fieldMessage(const QString& check) const {
    if (!check.isEmpty()) return check;
    return signInFailed_ ? kAccountError : QString();
}

}  // namespace orvo
