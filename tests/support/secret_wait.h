#pragma once

#include <QTest>

#include "platform/preferences.h"

namespace orvo::test {

// The remembered password once the secret store has answered (at most 10 s).
inline QString loadedPassword(const Preferences& preferences, QString* error = nullptr) {
    bool answered = false;
    QString password;
    preferences.userPassword([&](const QString& secret, const QString& why) {
        password = secret;
        if (error) *error = why;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 10'000) && error)
        *error = QStringLiteral("no answer");
    return password;
}

// Whether the password was stored, once the secret store has answered (at most 10 s).
inline bool storedPassword(Preferences& preferences, const QString& password,
                           QString* error = nullptr) {
    bool answered = false;
    bool result = false;
    preferences.setUserPassword(password, [&](bool stored, const QString& why) {
        result = stored;
        if (error) *error = why;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 10'000) && error)
        *error = QStringLiteral("no answer");
    return result;
}

}  // namespace orvo::test
