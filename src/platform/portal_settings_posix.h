#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

namespace orvo {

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
