#include "view/home/home_tray.h"

#include "platform/window_manager.h"

namespace orvo {
namespace {

constexpr auto kShowWindow = "show_window";
constexpr auto kExitApp = "exit_app";

}  // namespace

HomeTray::HomeTray(SystemTray& tray, WindowManager& window, bool useTray, QObject* parent)
    : QObject(parent), tray_(tray), window_(window), useTray_(useTray) {
    if (!useTray_) return;
    connect(&tray_, &SystemTray::leftMouseDown, this, &HomeTray::onTrayIconMouseDown);
    connect(&tray_, &SystemTray::menuItemClicked, this, &HomeTray::onMenuItemClicked);
}

void HomeTray::initSystemTray() {
    auto tick = [this](int id, const char* toolTip) {
        return [this, id, toolTip] {
            for (TrayMenuEntry& entry : trayMenu_) {
                if (entry.id == id) entry.checked = true;
            }
            tray_.setToolTip(QString::fromUtf8(toolTip));
        };
    };
    trayMenu_.clear();
    trayMenu_.push_back({1,
                         QString::fromLatin1(kShowWindow),
                         TrayMenuEntry::Type::normal,
                         QStringLiteral("열기"),
                         false,
                         false,
                         {}});
    trayMenu_.push_back({2, QStringLiteral("start_server"), TrayMenuEntry::Type::normal,
                         QStringLiteral("서버 시작"), false, false, tick(2, "서버 실행 중")});
    trayMenu_.push_back({3, QStringLiteral("stop_server"), TrayMenuEntry::Type::normal,
                         QStringLiteral("서버 중지"), false, false, tick(3, "일시 정지 중")});
    trayMenu_.push_back({4, QString(), TrayMenuEntry::Type::separator, QString(), false, true, {}});
    trayMenu_.push_back({5,
                         QString::fromLatin1(kExitApp),
                         TrayMenuEntry::Type::normal,
                         QStringLiteral("종료"),
                         false,
                         false,
                         {}});
    tray_.setContextMenu(trayMenu_);
}

void HomeTray::handleSetIcon(const QString& name) {
    trayIconName_ = name;
    if (!useTray_) return;
    tray_.setIcon(
        QString::fromLatin1(name == QLatin1String(kIconOriginal) ? kIconFileOriginal : kIconFile));
}

bool HomeTray::initWindow(bool announce) {
    if (!useTray_) return false;
    window_.hideToTray();
    if (!announce) return false;
    tray_.showMessage(QStringLiteral("오르보"),
                      QStringLiteral("오르보 서버는 알림 영역에서 계속 실행됩니다. 아이콘을 "
                                     "클릭하면 창이 다시 열립니다."));
    return true;
}

void HomeTray::onTrayIconMouseDown() {
    window_.show();
    window_.focus();
}

void HomeTray::onMenuItemClicked(int id) {
    for (TrayMenuEntry& entry : trayMenu_) {
        if (entry.id != id) continue;
        // The frame answers these two (ProgramExit), with or without a home screen.
        if (entry.key == QLatin1String(kShowWindow) || entry.key == QLatin1String(kExitApp)) return;
        const bool wasChecked = entry.checked;
        if (entry.action) entry.action();
        // Only a changed tick needs the menu drawn again.
        if (entry.checked != wasChecked) tray_.setContextMenu(trayMenu_);
        return;
    }
}

}  // namespace orvo
