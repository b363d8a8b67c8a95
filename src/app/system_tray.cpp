/*
 * Ties one tray icon and its menu to the relay, the window and the exit request. Menu clicks are
 * queued and answered in one place, while the relay's signals choose the icon file and announce
 * waiting devices. Nothing shows in the tray until a home screen has opened: iconShown_ holds back
 * both the icon and the announcements, and without a tray it stays false.
 */
#include "app/system_tray.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <utility>

#include "platform/window_manager.h"
#include "widget/product_name.h"
#include "widget/relay_control.h"
#include "widget/terminal_text.h"

namespace orvo {

// A given `useTray` wins over the platform's answer. The menu is built even without a tray, so
// contextMenu() and the two kept entries are valid either way. The icon does not own its menu;
// menu_ is declared before icon_ so that the icon is destroyed first.
SystemTray::SystemTray(RelayControl& relay, WindowManager& window,
                       std::function<void()> requestExit, std::optional<bool> useTray,
                       QObject* parent)
    : QObject(parent),
      relay_(relay),
      window_(window),
      requestExit_(std::move(requestExit)),
      useTray_(useTray.value_or(QSystemTrayIcon::isSystemTrayAvailable())),
      menu_(std::make_unique<QMenu>()) {
    addEntry(Entry::showWindow, QStringLiteral("열기"));
    startServer_ = addEntry(Entry::startServer, QStringLiteral("서버 시작"));
    stopServer_ = addEntry(Entry::stopServer, QStringLiteral("서버 중지"));
    menu_->addSeparator();
    addEntry(Entry::exitApp, QStringLiteral("종료"));
    // Qt pops the context menu up on a right click by itself.
    icon_.setContextMenu(menu_.get());
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) showWindow();
            });
    connect(&relay_, &RelayControl::changed, this, &SystemTray::followRelay);
    connect(&relay_, &RelayControl::deviceWaiting, this, &SystemTray::announceWaiting);
}

// Defined here because the header only declares QMenu, and the unique_ptr needs the complete type
// to delete it.
SystemTray::~SystemTray() = default;

QAction* SystemTray::addEntry(Entry entry, const QString& label) {
    QAction* action = menu_->addAction(label);
    // Queued: the exit question runs an event loop of its own, which must not run inside the
    // menu's signal.
    connect(
        action, &QAction::triggered, this, [this, entry] { choose(entry); }, Qt::QueuedConnection);
    return action;
}

void SystemTray::homeScreenOpened() {
    if (!useTray_) return;
    for (QAction* entry : {startServer_, stopServer_}) {
        entry->setChecked(false);
        entry->setCheckable(false);
    }
    // Must come before followRelay(), which does nothing while this is false.
    iconShown_ = true;
    followRelay();
    window_.hideToTray();
    // The exchange gives the old value: false the first time, so the notice follows, and true from
    // then on.
    if (std::exchange(noticeShown_, true)) return;
    notify(QStringLiteral(
        "오르보 서버는 알림 영역에서 계속 실행됩니다. 아이콘을 클릭하면 창이 다시 열립니다."));
}

void SystemTray::notify(const QString& text) {
    shownMessages_ << text;
    icon_.showMessage(QStringLiteral("오르보"), text, QSystemTrayIcon::Information);
}

void SystemTray::announceWaiting(const WaitingDevice& device) {
    // Before the first home screen there is no icon to say it by.
    if (!iconShown_) return;
    notify(QStringLiteral("승인 대기 중인 장치: %1 %2")
               .arg(productDisplayName(device.productCode), terminalText(device.deviceId)));
}

QString SystemTray::iconName() const {
    return QString::fromLatin1(relay_.isRunning() ? kIconDefault : kIconOriginal);
}

void SystemTray::choose(Entry entry) {
    switch (entry) {
        case Entry::showWindow:
            showWindow();
            return;
        case Entry::startServer:
            tick(*startServer_, QStringLiteral("서버 실행 중"));
            return;
        case Entry::stopServer:
            tick(*stopServer_, QStringLiteral("일시 정지 중"));
            return;
        case Entry::exitApp:
            requestExit_();
            return;
    }
}

void SystemTray::tick(QAction& entry, const QString& toolTip) {
    // A tick once set stays, even though choosing a checked entry again unchecks it.
    entry.setCheckable(true);
    entry.setChecked(true);
    icon_.setToolTip(toolTip);
}

void SystemTray::showWindow() {
    // Shown first, since a hidden window cannot take the focus.
    window_.show();
    window_.focus();
}

void SystemTray::followRelay() {
    if (!iconShown_) return;
    const QString path = QString::fromLatin1(
        iconName() == QLatin1String(kIconOriginal) ? kIconFileOriginal : kIconFile);
    // Relay changes that leave the icon as it is end here. iconPath_ starts empty, so the first
    // call always gets past this line and makes the icon visible.
    if (path == iconPath_) return;
    iconPath_ = path;
    icon_.setIcon(QIcon(QStringLiteral(":/") + path));
    icon_.show();
}

}  // namespace orvo
