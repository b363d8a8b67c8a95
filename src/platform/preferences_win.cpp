#include "platform/dpapi_win.h"
#include "platform/preferences.h"
#include "platform/protected_setting_store.h"

namespace orvo {

void Preferences::attachSecretStore() {
    secrets_ = std::make_unique<ProtectedSettingStore>(*settings_, protectForCurrentUser,
                                                       unprotectForCurrentUser);
}

}  // namespace orvo
