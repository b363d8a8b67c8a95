#include "platform/appearance_watcher.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/appearance.h"

namespace orvo {

AppearanceWatcher::AppearanceWatcher(bool dark, QObject* parent) : QObject(parent), dark_(dark) {
    QCoreApplication::instance()->installEventFilter(this);
    watchPlatformNotices();
}

bool AppearanceWatcher::eventFilter(QObject* watched, QEvent* event) {
    // Windows announces a changed personalisation setting as a theme change of the toolkit.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ThemeChange)
        follow(systemPrefersDark());
    return QObject::eventFilter(watched, event);
}

void AppearanceWatcher::follow(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit changed(dark);
}

}  // namespace orvo
