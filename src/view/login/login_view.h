#pragma once

#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "view/login/account_client.h"
#include "view/login/login_context.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orvo {

class ToggleSwitch;

// The sign-in screen (route "/login"): account name, password and the automatic sign-in switch.
// An accepted sign-in stores the account and opens the home screen, or hands an offered update
// to the updater.
class LoginView : public QWidget {
    Q_OBJECT

  public:
    explicit LoginView(LoginContext context, QWidget* parent = nullptr);

    // The sign-in, as the "로그인" button runs it. The operator takes over: no automatic try
    // follows.
    void validateAndSave();

    bool busy() const { return busy_; }
    bool signInFailed() const { return signInFailed_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildTitleBar();
    QWidget* buildForm();
    // Fills the form from the preferences and starts the automatic sign-in.
    void initData();
    // The automatic sign-in: at the first display, and again while the service is unreachable.
    void signInAutomatically();
    void signIn();
    void retryAutomaticSignInLater();
    void onReply(const AccountReply& reply);
    void continueAccepted(const QByteArray& body);
    void failSignIn(const QString& reason);
    void setBusy(bool busy);
    void showFieldErrors();
    QString accountBaseUrl() const;

    LoginContext context_;
    AccountClient client_;
    bool initialised_ = false;
    bool automatic_ = false;
    QTimer retryTimer_;
    std::chrono::milliseconds nextRetryPause_;

    QString loginId_;
    QString loginPassword_;
    bool signInFailed_ = false;
    bool busy_ = false;
    // The messages of the form's own checks; empty when the check passed.
    QString idCheck_;
    QString passwordCheck_;

    QLineEdit* idField_;
    QLineEdit* passwordField_;
    QLabel* idError_;
    QLabel* passwordError_;
    QStackedWidget* signInSlot_;
    QPushButton* signInButton_;
    ToggleSwitch* autoLoginSwitch_;
};

}  // namespace orvo
