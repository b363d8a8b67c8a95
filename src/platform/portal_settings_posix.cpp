#include "platform/portal_settings_posix.h"

#include <QDBusConnection>
#include <QDBusVariant>

namespace orvo {

bool freedesktopColorSchemeIsDark(const QVariant& value) {
    QVariant inner = value;
    // The portal wraps the value in one or two variants.
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    return ok && scheme == 1;
}

PortalColorScheme::PortalColorScheme(QObject* parent) : QObject(parent) {
    QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.portal.Desktop"),
                                          QStringLiteral("/org/freedesktop/portal/desktop"),
                                          QStringLiteral("org.freedesktop.portal.Settings"),
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(onSettingChanged(QDBusMessage)));
}

void PortalColorScheme::onSettingChanged(const QDBusMessage& message) {
    // Arguments: the settings group, the key and the new value.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 3 &&
        arguments[0].toString() == QLatin1String("org.freedesktop.appearance") &&
        arguments[1].toString() == QLatin1String("color-scheme"))
        emit changed(freedesktopColorSchemeIsDark(arguments[2]));
}

}  // namespace orvo
