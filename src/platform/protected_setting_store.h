#pragma once

#include <QSettings>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/secret_store.h"

namespace orvo {

// Keeps secrets inside the preferences themselves, each one encrypted by the operating system
// (DPAPI on Windows) and written as Base64. A value that does not decrypt, such as a clear-text
// password left by an earlier installation, is returned as read.
class ProtectedSettingStore : public SecretStore {
  public:
    // Both return nothing when the operating system refuses.
    using Transform = std::function<std::optional<std::string>(std::string_view)>;

    ProtectedSettingStore(QSettings& settings, Transform protect, Transform unprotect);

    // DPAPI answers at once, so `done` runs before these return.
    void load(const QString& key, Loaded done) override;
    void store(const QString& key, const QString& secret, Stored done) override;

    QString load(const QString& key, QString* error);
    bool store(const QString& key, const QString& secret, QString* error);

  private:
    QSettings& settings_;
    Transform protect_;
    Transform unprotect_;
};

}  // namespace orvo
