#include "view/login/address_for_log.h"

#include <QRegularExpression>

namespace orvo {

QString addressForLog(const QString& url) {
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'));
    if (at < 0) return url;
    // Whatever comes before the host's "@" may be a name and a password, also in a text that
    // is not a valid URL at all.
    const qsizetype schemeEnd = url.indexOf(QStringLiteral("://"));
    const QString scheme = schemeEnd >= 0 && schemeEnd < at ? url.left(schemeEnd + 3) : QString();
    return scheme + QStringLiteral("…@") + url.mid(at + 1);
}

QString withoutUserInfo(const QString& text) {
    static const QRegularExpression userInfo(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^\s/?#]*@)"));
    QString result = text;
    return result.replace(userInfo, QStringLiteral("\\1…@"));
}

}  // namespace orvo
