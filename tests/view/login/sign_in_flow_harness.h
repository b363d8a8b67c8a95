#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

#include "view/login/sign_in_effects.h"
#include "view/login/sign_in_flow.h"

// One sign-in flow without a window, with its own preferences, diagnostic log and recorded
// effects. The remembered password is kept here instead of in a Secret Service; like the real
// store, it answers later on the event loop.
class SignInFlowHarness : public SignInEffects {
  public:
    using SignInEffects::SignInEffects;

    // A new flow, as a new sign-in screen has one, which runs its first display.
    orvo::SignInFlow& start() {
        flow.reset();
        flow = std::make_unique<orvo::SignInFlow>(
            context, rememberedPassword(),
            [this](const QString& title, const QString& content, std::function<void()> closed) {
                alert(title, content, std::move(closed));
            });
        QObject::connect(flow.get(), &orvo::SignInFlow::finished, &receiver_,
                         [this](orvo::SignInOutcome outcome) { outcomes << outcome; });
        flow->initData();
        return *flow;
    }

    // Types the account and presses "로그인".
    void signIn(const QString& id, const QString& password) {
        flow->setLoginId(id);
        flow->setPassword(password);
        flow->validateAndSave();
    }

    // Whether the sign-in has come to rest (home opened, program ended or form back).
    bool settled() const { return homeOpened > 0 || !exitCodes.isEmpty() || !flow->busy(); }

    std::unique_ptr<orvo::SignInFlow> flow;
    // How each sign-in of the flows ended.
    QList<orvo::SignInOutcome> outcomes;

    // The stand-in store: the remembered password, and the errors it answers with when set.
    QString password;
    QString loadError;
    QString storeError;
    int passwordStores = 0;

  private:
    orvo::RememberedPassword rememberedPassword() {
        return {[this](orvo::SecretStore::Loaded done) {
                    QTimer::singleShot(0, &receiver_, [this, done = std::move(done)] {
                        done(loadError.isEmpty() ? password : QString(), loadError);
                    });
                },
                [this](const QString& secret, orvo::SecretStore::Stored done) {
                    ++passwordStores;
                    QTimer::singleShot(0, &receiver_, [this, secret, done = std::move(done)] {
                        if (storeError.isEmpty()) password = secret;
                        done(storeError.isEmpty(), storeError);
                    });
                }};
    }

    // The stand-in store's answers and the recorded outcomes end with the harness.
    QObject receiver_;
};
