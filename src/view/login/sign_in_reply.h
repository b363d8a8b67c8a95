#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "view/login/account_client.h"

namespace orvo {

// How one sign-in ended.
enum class SignInOutcome {
    Accepted,     // the service accepted it: the home screen opens, or the updater takes over
    Refused,      // the service refused the account (a status from 201 to 299); not logged
    Unreachable,  // no connection or no reply: a later try may reach the service
    Failed,       // anything else: another status, an unusable reply, address or hand-off
};

// Sorts the account service's reply: 200 is accepted (its body is read next), 201 to 299
// refused, no reply because the service could not be reached unreachable, the rest failed.
// For unreachable and failed, `reason` gets the text the diagnostic log shows.
SignInOutcome sortReply(const AccountReply& reply, QString* reason);

// Reads the body of an accepted sign-in: a JSON object whose "authorization", when present, is
// a text and whose "data" is an object. Returns "data", or nothing with the reason in `error`.
std::optional<QJsonObject> acceptedSignInData(const QByteArray& body, QString* error);

}  // namespace orvo
