#pragma once

#include <QString>

namespace orvo {

// A per-user store for secrets, protected by the operating system. A secret is never kept in
// clear text: when protection is not available the secret is not stored at all.
class SecretStore {
  public:
    virtual ~SecretStore() = default;

    // The secret stored under `key`; empty when none is stored. When the store cannot be
    // read, returns empty and puts the reason into `error`.
    virtual QString load(const QString& key, QString* error) = 0;
    // Stores `secret` under `key`. Returns false, with the reason in `error`, when it cannot be
    // stored protected; nothing is written then.
    virtual bool store(const QString& key, const QString& secret, QString* error) = 0;
};

}  // namespace orvo
