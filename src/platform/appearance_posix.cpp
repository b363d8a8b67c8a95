#include "platform/appearance.h"

#include <QSettings>

#ifndef _WIN32
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace orvo {
namespace {

#ifdef _WIN32
bool readPlatformSetting() {
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    return personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
}
#else
bool readPlatformSetting() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    request << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Start-up must not hang on a desktop without the portal.
    const QDBusMessage reply = bus.call(request, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return freedesktopColorSchemeIsDark(reply.arguments().constFirst());
}
#endif

}  // namespace

#ifndef _WIN32
bool freedesktopColorSchemeIsDark(const QVariant& value) {
    QVariant inner = value;
    // The portal wraps the value in one or two variants.
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    return ok && scheme == 1;
}
#endif

bool systemPrefersDark() {
    return readPlatformSetting();
}

}  // namespace orvo
