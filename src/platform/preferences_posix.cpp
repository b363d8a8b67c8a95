#include "platform/preferences.h"
#include "platform/secret_service_store.h"

namespace orvo {

void Preferences::attachSecretStore() {
    secrets_ = std::make_unique<SecretServiceStore>(settings_->fileName());
}

}  // namespace orvo
