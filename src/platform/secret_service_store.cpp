// libsecret's GLib headers must come before Qt's, whose "signals" keyword clashes with GLib
// member names.
// clang-format off
#include <libsecret/secret.h>
#include <memory>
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

// What a call needs when its answer arrives; owned by the call.
template <typename Done>
struct PendingCall {
    Done done;
    GCancellable* cancellable;
    ~PendingCall() { g_object_unref(cancellable); }
};

using PendingLoad = PendingCall<SecretStore::Loaded>;
using PendingStore = PendingCall<SecretStore::Stored>;

void onLoaded(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingLoad> call(static_cast<PendingLoad*>(data));
    GError* failure = nullptr;
    gchar* secret = secret_password_lookup_finish(result, &failure);
    if (g_cancellable_is_cancelled(call->cancellable)) {
        if (failure) g_error_free(failure);
        if (secret) secret_password_free(secret);
        return;
    }
    if (failure) {
        call->done({}, takeError(failure));
        return;
    }
    const QString text = secret ? QString::fromUtf8(secret) : QString();
    if (secret) secret_password_free(secret);
    call->done(text, {});
}

void onStored(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingStore> call(static_cast<PendingStore*>(data));
    GError* failure = nullptr;
    const bool stored = secret_password_store_finish(result, &failure);
    if (g_cancellable_is_cancelled(call->cancellable)) {
        if (failure) g_error_free(failure);
        return;
    }
    if (failure) {
        call->done(false, takeError(failure));
        return;
    }
    call->done(stored,
               stored ? QString() : QStringLiteral("the Secret Service did not store the secret"));
}

}  // namespace

SecretServiceStore::SecretServiceStore(QString scope)
    : scope_(std::move(scope)), cancellable_(g_cancellable_new()) {}

SecretServiceStore::~SecretServiceStore() {
    auto* cancellable = static_cast<GCancellable*>(cancellable_);
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
}

void SecretServiceStore::load(const QString& key, Loaded done) {
    auto* cancellable = static_cast<GCancellable*>(cancellable_);
    auto* call = new PendingLoad{std::move(done), G_CANCELLABLE(g_object_ref(cancellable))};
    secret_password_lookup(passwordSchema(), cancellable, onLoaded, call, "scope",
                           scope_.toUtf8().constData(), "key", key.toUtf8().constData(), nullptr);
}

void SecretServiceStore::store(const QString& key, const QString& secret, Stored done) {
    auto* cancellable = static_cast<GCancellable*>(cancellable_);
    auto* call = new PendingStore{std::move(done), G_CANCELLABLE(g_object_ref(cancellable))};
    const QString label = QStringLiteral("오르보 주문서버 (%1)").arg(key);
    secret_password_store(passwordSchema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
                          secret.toUtf8().constData(), cancellable, onStored, call, "scope",
                          scope_.toUtf8().constData(), "key", key.toUtf8().constData(), nullptr);
}

}  // namespace orvo
