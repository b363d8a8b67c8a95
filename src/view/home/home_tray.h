#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "platform/tray_icon.h"

namespace orvo {

class ScreenStack;
class WindowManager;

// The home screen's side of the tray icon and the window: the tray menu with its ticks and
// tooltips, the icon that follows run/pause, hiding the window to the tray, and the question
// before the program ends. Listens to the tray and the window for as long as it lives.
class HomeTray : public QObject {
    Q_OBJECT

  public:
    static constexpr auto kIconDefault = "default";
    static constexpr auto kIconOriginal = "original";
    static constexpr auto kIconFile = "assets/images/orvo_tray_icon.ico";
    static constexpr auto kIconFileOriginal = "assets/images/orvo_tray_icon_original.ico";

    // With useTray false only the icon name is recorded and the window stays shown; closing
    // it still asks first.
    HomeTray(SystemTray& tray, WindowManager& window, ScreenStack& navigator, bool useTray,
             QObject* parent = nullptr);
    ~HomeTray() override;

    // Builds the five menu entries and hands them to the tray.
    void initSystemTray();
    // Records the name; in tray mode shows the matching icon file.
    void handleSetIcon(const QString& name);
    // Tray mode: hides the window to the tray. Both modes: closing the window asks first.
    void initWindow();
    // The close request: asks "프로그램을 종료하시겠습니까?" and ends the program on Yes.
    void onWindowClose();
    void onTrayIconMouseDown();
    void onMenuItemClicked(int id);

    QString trayIconName() const { return trayIconName_; }
    const std::vector<TrayMenuEntry>& trayMenu() const { return trayMenu_; }

  private:
    SystemTray& tray_;
    WindowManager& window_;
    ScreenStack& navigator_;
    bool useTray_;
    QString trayIconName_ = QString::fromLatin1(kIconOriginal);
    std::vector<TrayMenuEntry> trayMenu_;
    bool asking_ = false;
};

}  // namespace orvo
