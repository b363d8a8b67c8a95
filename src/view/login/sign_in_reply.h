#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace orvo {

// Reads the body of an accepted sign-in: a JSON object whose "authorization", when present, is
// a text and whose "data" is an object. Returns "data", or nothing with the reason in `error`.
std::optional<QJsonObject> acceptedSignInData(const QByteArray& body, QString* error);

}  // namespace orvo
