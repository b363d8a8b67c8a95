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

    QString load(const QString& key, QString* error) override;
    bool store(const QString& key, const QString& secret, QString* error) override;

  private:
    QSettings& settings_;
    Transform protect_;
    Transform unprotect_;
};

}  // namespace orvo
