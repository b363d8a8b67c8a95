#pragma once

#include <QString>
#include <functional>

#include "platform/preferences.h"
#include "platform/secret_store.h"

namespace orvo {

// Where the sign-in keeps the password of an automatic sign-in: in the program the preference
// "user_password", protected by the platform's secret store; in the sign-in's rules test a
// stand-in that needs no Secret Service. Neither call waits for the store.
struct RememberedPassword {
    std::function<void(SecretStore::Loaded done)> load;
    std::function<void(const QString& password, SecretStore::Stored done)> store;
};

// The password remembered in `preferences`, which must outlive every use of the result.
RememberedPassword rememberedPasswordIn(Preferences& preferences);

}  // namespace orvo
