#include "view/login/remembered_password.h"

namespace orvo {

RememberedPassword rememberedPasswordIn(Preferences& preferences) {
    Preferences* kept = &preferences;
    return {[kept](SecretStore::Loaded done) { kept->userPassword(std::move(done)); },
            [kept](const QString& password, SecretStore::Stored done) {
                kept->setUserPassword(password, std::move(done));
            }};
}

}  // namespace orvo
