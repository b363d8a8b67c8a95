#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

namespace orvo {

// The freedesktop setting: 1 means "prefer dark", 0 "no preference", 2 "prefer light".
bool freedesktopColorSchemeIsDark(const QVariant& value);

// The freedesktop settings portal's change notices of the "color-scheme" setting, over the
// session bus.
class PortalColorScheme : public QObject {
    Q_OBJECT

  public:
    explicit PortalColorScheme(QObject* parent = nullptr);

  signals:
    void changed(bool dark);

  public slots:
    // Public: the bus delivers to public slots only.
    void onSettingChanged(const QDBusMessage& message);
};

}  // namespace orvo
