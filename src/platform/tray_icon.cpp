#include "platform/tray_icon.h"

#include <QIcon>
#include <QMenu>

namespace orvo {

SystemTray::SystemTray(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
    // Qt pops the context menu up on a right click by itself.
    icon_.setContextMenu(menu_.get());
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) emit leftMouseDown();
            });
}

SystemTray::~SystemTray() = default;

void SystemTray::setContextMenu(const std::vector<TrayMenuEntry>& entries) {
    menu_->clear();
    for (const TrayMenuEntry& entry : entries) {
        if (entry.type == TrayMenuEntry::Type::separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(entry.label);
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        action->setEnabled(!entry.disabled);
        action->setData(entry.key);
        const int id = entry.id;
        // Queued: the listener may redraw the menu, which deletes this action.
        connect(
            action, &QAction::triggered, this, [this, id] { emit menuItemClicked(id); },
            Qt::QueuedConnection);
    }
}

void SystemTray::setIcon(const QString& assetPath) {
    iconPath_ = assetPath;
    icon_.setIcon(QIcon(QStringLiteral(":/") + assetPath));
    icon_.show();
}

void SystemTray::setToolTip(const QString& text) {
    icon_.setToolTip(text);
}

void SystemTray::showMessage(const QString& title, const QString& text) {
    shownMessages_ << text;
    icon_.showMessage(title, text, QSystemTrayIcon::Information);
}

}  // namespace orvo
