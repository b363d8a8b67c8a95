#include "view/home/home_tray.h"

#include "platform/message_box.h"
#include "platform/window_manager.h"
#include "widget/screen_stack.h"

namespace orvo {
namespace {

constexpr auto kShowWindow = "show_window";
constexpr auto kExitApp = "exit_app";

}  // namespace

HomeTray::HomeTray(SystemTray& tray, WindowManager& window, ScreenStack& navigator, bool useTray,
                   QObject* parent)
    : QObject(parent), tray_(tray), window_(window), navigator_(navigator), useTray_(useTray) {
    connect(&window_, &WindowManager::closeRequested, this, &HomeTray::onWindowClose);
    if (!useTray_) return;
    connect(&tray_, &SystemTray::leftMouseDown, this, &HomeTray::onTrayIconMouseDown);
    connect(&tray_, &SystemTray::menuItemClicked, this, &HomeTray::onMenuItemClicked);
}

HomeTray::~HomeTray() {
    // Without the home screen nobody answers a close request: the close control closes again.
    window_.setPreventClose(false);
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

void HomeTray::initWindow() {
    if (useTray_) window_.hideToTray();
    window_.setPreventClose(true);
}

void HomeTray::onWindowClose() {
    // A second close request while the question is open is the same request.
    if (!window_.isPreventClose() || asking_) return;
    asking_ = true;
    const int answer = askMessageBox(QStringLiteral("프로그램을 종료하시겠습니까?"),
                                     QStringLiteral("오르보 로컬 주문 서버"));
    asking_ = false;
    if (answer != kAnswerYes) return;
    navigator_.pop();
    window_.destroy();
}

void HomeTray::onTrayIconMouseDown() {
    window_.show();
    window_.focus();
}

void HomeTray::onMenuItemClicked(int id) {
    for (TrayMenuEntry& entry : trayMenu_) {
        if (entry.id != id) continue;
        if (entry.key == QLatin1String(kShowWindow)) {
            onTrayIconMouseDown();
            return;
        }
        if (entry.key == QLatin1String(kExitApp)) {
            onWindowClose();
            return;
        }
        const bool wasChecked = entry.checked;
        if (entry.action) entry.action();
        // Only a changed tick needs the menu drawn again.
        if (entry.checked != wasChecked) tray_.setContextMenu(trayMenu_);
        return;
    }
}

}  // namespace orvo
