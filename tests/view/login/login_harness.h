#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "view/login/login_view.h"
#include "view/login/sign_in_effects.h"
#include "widget/toggle_switch.h"

// One sign-in screen with its own preferences, diagnostic log and recorded effects; the
// remembered password goes through the platform's secret store.
class LoginHarness : public SignInEffects {
  public:
    using SignInEffects::SignInEffects;

    // Builds and shows the screen, which runs its first-display step.
    orvo::LoginView& show() {
        view = std::make_unique<orvo::LoginView>(context);
        view->resize(1280, 800);
        view->show();
        return *view;
    }

    QLineEdit* idField() const { return find<QLineEdit>("loginIdField"); }
    QLineEdit* passwordField() const { return find<QLineEdit>("loginPasswordField"); }
    QLabel* idError() const { return find<QLabel>("loginIdError"); }
    QLabel* passwordError() const { return find<QLabel>("loginPasswordError"); }
    QPushButton* signInButton() const { return find<QPushButton>("signInButton"); }
    QWidget* progress() const { return find<QWidget>("signInProgress"); }
    orvo::ToggleSwitch* autoLoginSwitch() const {
        return find<orvo::ToggleSwitch>("autoLoginSwitch");
    }

    // Types the account and presses "로그인".
    void signIn(const QString& id, const QString& password) {
        idField()->setText(id);
        passwordField()->setText(password);
        QTest::mouseClick(signInButton(), Qt::LeftButton);
    }

    // Whether the sign-in has come to rest (home opened, program ended or form back).
    bool settled() const { return homeOpened > 0 || !exitCodes.isEmpty() || !view->busy(); }

    std::unique_ptr<orvo::LoginView> view;

  private:
    template <typename T>
    T* find(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
};
