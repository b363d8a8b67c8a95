#include "platform/protected_setting_store.h"

#include <QByteArray>

namespace orvo {

ProtectedSettingStore::ProtectedSettingStore(QSettings& settings, Transform protect,
                                             Transform unprotect)
    : settings_(settings), protect_(std::move(protect)), unprotect_(std::move(unprotect)) {}

void ProtectedSettingStore::load(const QString& key, Loaded done) {
    QString error;
    const QString secret = load(key, &error);
    done(secret, error);
}

void ProtectedSettingStore::store(const QString& key, const QString& secret, Stored done) {
    QString error;
    const bool stored = store(key, secret, &error);
    done(stored, error);
}

QString ProtectedSettingStore::load(const QString& key, QString* /*error*/) {
    const QString stored = settings_.value(key).toString();
    if (stored.isEmpty()) return {};
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) {
        const std::optional<std::string> clear =
            unprotect_(std::string_view(decoded.decoded.constData(), decoded.decoded.size()));
        if (clear) return QString::fromStdString(*clear);
    }
    return stored;
}

bool ProtectedSettingStore::store(const QString& key, const QString& secret, QString* error) {
    const QByteArray clear = secret.toUtf8();
    const std::optional<std::string> sealed =
        protect_(std::string_view(clear.constData(), clear.size()));
    if (!sealed) {
        if (error) *error = QStringLiteral("the operating system refused to protect the value");
        return false;
    }
    settings_.setValue(key, QString::fromLatin1(QByteArray::fromStdString(*sealed).toBase64()));
    settings_.sync();
    return true;
}

}  // namespace orvo
