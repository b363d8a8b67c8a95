#pragma once

#include "platform/secret_store.h"

namespace orvo {

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through libsecret, in the
// default collection. `scope` tells apart the secrets of different preferences stores of the
// same user (tests use a store of their own).
class SecretServiceStore : public SecretStore {
  public:
    explicit SecretServiceStore(QString scope);

    QString load(const QString& key, QString* error) override;
    bool store(const QString& key, const QString& secret, QString* error) override;

  private:
    QString scope_;
};

}  // namespace orvo
