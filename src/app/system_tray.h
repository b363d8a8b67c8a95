#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace orvo {

class RelayControl;
class WindowManager;
struct WaitingDevice;

// The program's one tray icon, for as long as the program runs: the icon that shows whether
// the relay runs, the tooltip, the context menu, the window hidden to the tray and the
// notifications (where the program went, a device that waits for approval). The icon appears
// with the first home screen and stays after a sign-out, as the relay does. Without a tray the
// window stays shown and only the icon name follows the relay.
class SystemTray : public QObject {
    Q_OBJECT

  public:
    static constexpr auto kIconDefault = "default";
    static constexpr auto kIconOriginal = "original";
    static constexpr auto kIconFile = "assets/images/orvo_tray_icon.ico";
    static constexpr auto kIconFileOriginal = "assets/images/orvo_tray_icon_original.ico";

    // `useTray` empty: a tray is used wherever the platform offers one (always on Windows, on
    // Linux desktops that have one).
    SystemTray(RelayControl& relay, WindowManager& window, std::function<void()> requestExit,
               std::optional<bool> useTray, QObject* parent = nullptr);
    ~SystemTray() override;

    // A home screen was opened: the menu starts without ticks, the icon shows and the window
    // hides to the tray, the first time with a notice by the icon saying where it went (Windows
    // puts a new icon in the overflow, out of sight).
    void homeScreenOpened();

    bool inUse() const { return useTray_; }
    // "default" while the relay runs, "original" while it is paused.
    QString iconName() const;
    QString iconPath() const { return iconPath_; }
    QString toolTip() const { return icon_.toolTip(); }
    QMenu* contextMenu() const { return menu_.get(); }
    // The texts of the notifications shown so far, oldest first.
    const QStringList& shownMessages() const { return shownMessages_; }
    QSystemTrayIcon& icon() { return icon_; }

  private:
    enum class Entry { showWindow, startServer, stopServer, exitApp };

    QAction* addEntry(Entry entry, const QString& label);
    // Every entry of the menu is answered here.
    void choose(Entry entry);
    void tick(QAction& entry, const QString& toolTip);
    void showWindow();
    // Shows the icon file for the relay's state, once the icon is in the tray.
    void followRelay();
    void notify(const QString& text);
    // Said by the icon, for the window mostly stays hidden in the tray.
    void announceWaiting(const WaitingDevice& device);

    RelayControl& relay_;
    WindowManager& window_;
    std::function<void()> requestExit_;
    bool useTray_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon icon_;
    QAction* startServer_;
    QAction* stopServer_;
    bool iconShown_ = false;
    bool noticeShown_ = false;
    QString iconPath_;
    QStringList shownMessages_;
};

}  // namespace orvo
