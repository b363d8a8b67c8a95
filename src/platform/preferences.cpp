#include "platform/preferences.h"

namespace orvo {
namespace {

const QString kUserId = QStringLiteral("user_id");
const QString kAutoLogin = QStringLiteral("auto_login");
const QString kUserPassword = QStringLiteral("user_password");
const QString kAccountBaseUrl = QStringLiteral("account_base_url");
const QString kKnownDevicesOnly = QStringLiteral("known_devices_only");

}  // namespace

Preferences::Preferences() : settings_(std::make_unique<QSettings>()) {
    attachSecretStore();
}

Preferences::Preferences(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {
    attachSecretStore();
}

Preferences::~Preferences() = default;

QString Preferences::userId() const {
    return settings_->value(kUserId).toString();
}

void Preferences::setUserId(const QString& userId) {
    settings_->setValue(kUserId, userId);
    settings_->sync();
}

bool Preferences::autoLogin() const {
    return settings_->value(kAutoLogin, false).toBool();
}

void Preferences::setAutoLogin(bool on) {
    settings_->setValue(kAutoLogin, on);
    settings_->sync();
}

QString Preferences::accountBaseUrl() const {
    return settings_->value(kAccountBaseUrl).toString().trimmed();
}

bool Preferences::knownDevicesOnly() const {
    return settings_->value(kKnownDevicesOnly, false).toBool();
}

void Preferences::setKnownDevicesOnly(bool on) {
    settings_->setValue(kKnownDevicesOnly, on);
    settings_->sync();
}

void Preferences::userPassword(SecretStore::Loaded done) const {
    secrets_->load(kUserPassword, std::move(done));
}

void Preferences::setUserPassword(const QString& password, SecretStore::Stored done) {
    secrets_->store(kUserPassword, password, std::move(done));
}

}  // namespace orvo
