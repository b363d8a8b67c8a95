#pragma once

#include "platform/secret_store.h"

namespace orvo {

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through libsecret, in the
// default collection. `scope` tells apart the secrets of different preferences stores of the
// same user (tests use a store of their own). The calls are libsecret's asynchronous ones: a
// locked keyring's unlock prompt does not stop the event loop. Answers still pending when the
// store goes are dropped.
class SecretServiceStore : public SecretStore {
  public:
    explicit SecretServiceStore(QString scope);
    ~SecretServiceStore() override;

    void load(const QString& key, Loaded done) override;
    void store(const QString& key, const QString& secret, Stored done) override;

  private:
    QString scope_;
    // A GCancellable, cancelled when the store goes.
    void* cancellable_;
};

}  // namespace orvo
