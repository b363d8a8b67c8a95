/*
 * Asks the desktop portal for the colour scheme in one blocking session bus call, and answers
 * light when the bus or a usable reply is missing.
 */
#include <QDBusConnection>
#include <QDBusMessage>

#include "platform/appearance.h"
#include "platform/portal_settings_posix.h"

namespace orvo {

bool systemPrefersDark() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    request << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Start-up must not hang on a desktop without the portal.
    const QDBusMessage reply = bus.call(request, QDBus::Block, 1000);
    // A timeout or an absent portal comes back as an error message, and constFirst() below needs a
    // non-empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return freedesktopColorSchemeIsDark(reply.arguments().constFirst());
}

}  // namespace orvo
