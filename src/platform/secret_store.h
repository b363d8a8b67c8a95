#pragma once

#include <QString>
#include <functional>

namespace orvo {

// A per-user store for secrets, protected by the operating system. A secret is never kept in
// clear text: when protection is not available the secret is not stored at all. Calls do not
// block: the store may have to wait for the operator (an unlock prompt), and the relay keeps
// serving meanwhile. The answer comes later on the event loop, or at once.
class SecretStore {
  public:
    // The secret, empty when none is stored; `error` says why the store could not be read.
    using Loaded = std::function<void(const QString& secret, const QString& error)>;
    // Whether the secret was stored protected; `error` says why not.
    using Stored = std::function<void(bool stored, const QString& error)>;

    virtual ~SecretStore() = default;

    virtual void load(const QString& key, Loaded done) = 0;
    // Nothing is written when the secret cannot be stored protected.
    virtual void store(const QString& key, const QString& secret, Stored done) = 0;
};

}  // namespace orvo
