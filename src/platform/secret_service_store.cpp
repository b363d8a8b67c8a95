#ifndef _WIN32
// libsecret's GLib headers must come before Qt's, whose "signals" keyword clashes with GLib
// member names.
// clang-format off
#include <libsecret/secret.h>
#include "platform/secret_service_store.h"
// clang-format on

namespace orvo {
namespace {

const SecretSchema* passwordSchema() {
    static const SecretSchema schema = {"org.orvo.OrderServer.Secret",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

QString takeError(GError* error) {
    const QString text = QString::fromUtf8(error->message);
    g_error_free(error);
    return text;
}

}  // namespace

SecretServiceStore::SecretServiceStore(QString scope) : scope_(std::move(scope)) {}

QString SecretServiceStore::load(const QString& key, QString* error) {
    GError* failure = nullptr;
    gchar* secret = secret_password_lookup_sync(passwordSchema(), nullptr, &failure, "scope",
                                                scope_.toUtf8().constData(), "key",
                                                key.toUtf8().constData(), nullptr);
    if (failure) {
        if (error) *error = takeError(failure);
        return {};
    }
    if (!secret) return {};
    const QString text = QString::fromUtf8(secret);
    secret_password_free(secret);
    return text;
}

bool SecretServiceStore::store(const QString& key, const QString& secret, QString* error) {
    GError* failure = nullptr;
    const QString label = QStringLiteral("오르보 주문서버 (%1)").arg(key);
    const bool stored = secret_password_store_sync(
        passwordSchema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
        secret.toUtf8().constData(), nullptr, &failure, "scope", scope_.toUtf8().constData(), "key",
        key.toUtf8().constData(), nullptr);
    if (failure) {
        if (error) *error = takeError(failure);
        return false;
    }
    if (!stored && error) *error = QStringLiteral("the Secret Service did not store the secret");
    return stored;
}

}  // namespace orvo
#endif
