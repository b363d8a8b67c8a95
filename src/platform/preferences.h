#pragma once

#include <QSettings>
#include <QString>
#include <memory>

#include "platform/secret_store.h"

namespace orvo {

// The program's per-user preferences: the remembered account, the automatic sign-in and the
// account service's address. The remembered password goes to the platform's secret store and
// never into the preferences in clear text.
class Preferences {
  public:
    // The current user's preferences of the program (named by the application's organisation
    // and name, the same store the start-up reads the device id from).
    Preferences();
    // Preferences kept in the given INI file, with secrets of their own (tests, tools).
    explicit Preferences(const QString& iniFile);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    QString userId() const;
    void setUserId(const QString& userId);
    // Off when never written.
    bool autoLogin() const;
    void setAutoLogin(bool on);
    // The account service's base URL; empty when not set.
    QString accountBaseUrl() const;
    // "등록된 장치만 허용": only the devices on the installation's list are admitted. Off when
    // never written.
    bool knownDevicesOnly() const;
    void setKnownDevicesOnly(bool on);

    // The remembered password, given to `done` (empty when none); when the secret store cannot
    // be read, empty with the reason. Does not wait for the store.
    void userPassword(SecretStore::Loaded done) const;
    // Remembers the password protected; `done` learns whether it was, and if not why (the
    // password is then not remembered at all). Does not wait for the store.
    void setUserPassword(const QString& password, SecretStore::Stored done);

    // Where the preferences live (a file, or the registry key on Windows).
    QString location() const { return settings_->fileName(); }

  private:
    // The platform's secret store: values protected for the current user inside these
    // preferences on Windows, the Secret Service (one scope per preferences file) elsewhere.
    void attachSecretStore();

    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<SecretStore> secrets_;
};

}  // namespace orvo
