#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "platform/tray_icon.h"

namespace orvo {

class WindowManager;

// The home screen's side of the tray icon and the window: the tray menu with its ticks and
// tooltips, the icon that follows run/pause and hiding the window to the tray. Listens to the
// tray for as long as it lives. "열기", "종료" and the window's close control belong to the frame
// (ProgramExit), since the relay and its tray icon outlive the home screen.
class HomeTray : public QObject {
    Q_OBJECT

  public:
    static constexpr auto kIconDefault = "default";
    static constexpr auto kIconOriginal = "original";
    static constexpr auto kIconFile = "assets/images/orvo_tray_icon.ico";
    static constexpr auto kIconFileOriginal = "assets/images/orvo_tray_icon_original.ico";

    // With useTray false only the icon name is recorded and the window stays shown.
    HomeTray(SystemTray& tray, WindowManager& window, bool useTray, QObject* parent = nullptr);

    // Builds the five menu entries and hands them to the tray.
    void initSystemTray();
    // Records the name; in tray mode shows the matching icon file.
    void handleSetIcon(const QString& name);
    // Tray mode: hides the window to the tray and, with `announce`, says so in a notification by
    // the icon (Windows 10 and 11 put a new icon in the overflow, out of sight). True when the
    // notification was shown.
    bool initWindow(bool announce);
    void onTrayIconMouseDown();
    void onMenuItemClicked(int id);

    QString trayIconName() const { return trayIconName_; }
    const std::vector<TrayMenuEntry>& trayMenu() const { return trayMenu_; }

  private:
    SystemTray& tray_;
    WindowManager& window_;
    bool useTray_;
    QString trayIconName_ = QString::fromLatin1(kIconOriginal);
    std::vector<TrayMenuEntry> trayMenu_;
};

}  // namespace orvo
