#pragma once

#include <QWidget>

#include "view/login/login_context.h"
#include "view/login/sign_in_flow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace orvo {

class ToggleSwitch;

// The sign-in screen (route "/login"): account name, password and the automatic sign-in switch.
// It shows the sign-in flow's form and state and forwards the operator's input to it; the flow
// does the sign-in (SignInFlow).
class LoginView : public QWidget {
    Q_OBJECT

  public:
    explicit LoginView(LoginContext context, QWidget* parent = nullptr);

    // The sign-in, as the "로그인" button runs it. The operator takes over: no automatic try
    // follows.
    void validateAndSave() { flow_.validateAndSave(); }

    bool busy() const { return flow_.busy(); }
    bool signInFailed() const { return flow_.signInFailed(); }
    const SignInFlow& flow() const { return flow_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildTitleBar(const LoginContext& context);
    QWidget* buildForm();
    // Shows the form as the flow filled it.
    void showForm();
    // Shows the flow's state: the indicator or the button, and the fields' messages.
    void showState();

    SignInFlow flow_;

    QLineEdit* idField_;
    QLineEdit* passwordField_;
    QLabel* idError_;
    QLabel* passwordError_;
    QStackedWidget* signInSlot_;
    QPushButton* signInButton_;
    ToggleSwitch* autoLoginSwitch_;
};

}  // namespace orvo
