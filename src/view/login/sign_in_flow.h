#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

#include "view/login/account_client.h"
#include "view/login/login_context.h"
#include "view/login/remembered_password.h"
#include "view/login/sign_in_reply.h"

namespace orvo {

// The sign-in of the sign-in screen, without its widgets: the form's checks, the request to the
// account service, the sorting of its reply, what an accepted sign-in stores, the update
// hand-off, and the automatic sign-in with its pauses while the service cannot be reached.
// The screen (LoginView) shows its form and state and forwards the operator's input.
class SignInFlow : public QObject {
    Q_OBJECT

  public:
    // What the form holds: the two fields' texts and the "자동 로그인" switch.
    struct Form {
        QString loginId;
        QString password;
        bool autoLogin = false;
    };

    // The in-app alert; `closed` runs once the operator has closed it.
    using Alert = std::function<void(const QString& title, const QString& content,
                                     std::function<void()> closed)>;

    static const QString kAccountError;

    // The password is remembered in the context's preferences.
    SignInFlow(LoginContext context, Alert alert, QObject* parent = nullptr);
    SignInFlow(LoginContext context, RememberedPassword password, Alert alert,
               QObject* parent = nullptr);

    // The operator's input. The flow itself changes the form only at the first display, and
    // says so by formFilled().
    const Form& form() const { return form_; }
    void setLoginId(const QString& loginId) { form_.loginId = loginId; }
    void setPassword(const QString& password) { form_.password = password; }
    void setAutoLogin(bool on) { form_.autoLogin = on; }

    // The first display: fills the form from the preferences, writes "auto_login" back as read,
    // and once the remembered password has arrived starts the automatic sign-in when it is on.
    // Runs once; later calls do nothing.
    void initData();
    // The sign-in, as the "로그인" button runs it. The operator takes over: no automatic try
    // follows.
    void validateAndSave();

    // A sign-in is under way: the progress indicator stands in place of the sign-in button.
    bool busy() const { return busy_; }
    // The service refused a sign-in or an exchange failed; never reset.
    bool signInFailed() const { return signInFailed_; }
    // The text under each field: the message of the field's own check when it failed, else the
    // account error after a failed sign-in, else empty.
    QString idMessage() const { return fieldMessage(idCheck_); }
    QString passwordMessage() const { return fieldMessage(passwordCheck_); }

  signals:
    // The flow has filled the form (first display, remembered password).
    void formFilled();
    // busy(), signInFailed() or a field's message may have changed.
    void stateChanged();
    // A sign-in that passed the form's checks has ended. Accepted comes just before the home
    // screen opens or the program ends.
    void finished(orvo::SignInOutcome outcome);

  private:
    // The automatic sign-in: at the first display, and again while the service is unreachable.
    void signInAutomatically();
    void signIn();
    void retryAutomaticSignInLater();
    void onReply(const AccountReply& reply);
    void continueAccepted(const QByteArray& body);
    // Logs the reason and shows the account error.
    void fail(const QString& reason);
    void setBusy(bool busy);
    QString fieldMessage(const QString& check) const;
    QString accountBaseUrl() const;

    LoginContext context_;
    RememberedPassword password_;
    Alert alert_;
    AccountClient client_;
    bool initialised_ = false;
    bool automatic_ = false;
    QTimer retryTimer_;
    std::chrono::milliseconds nextRetryPause_;

    Form form_;
    QString loginId_;
    QString loginPassword_;
    bool signInFailed_ = false;
    bool busy_ = false;
    // The messages of the form's own checks; empty when the check passed.
    QString idCheck_;
    QString passwordCheck_;
};

}  // namespace orvo
