#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace orvo {

// One entry of the tray's context menu.
struct TrayMenuEntry {
    enum class Type { normal, separator };

    int id = 0;
    QString key;
    Type type = Type::normal;
    QString label;
    bool checked = false;
    bool disabled = false;
    std::function<void()> action;
};

// The tray-icon service: icon, tooltip and context menu of the program's one tray icon, and its
// events. The icon appears once the first icon file is set.
class SystemTray : public QObject {
    Q_OBJECT

  public:
    explicit SystemTray(QObject* parent = nullptr);
    ~SystemTray() override;

    // Draws the menu from the entries; called again whenever a tick changes.
    void setContextMenu(const std::vector<TrayMenuEntry>& entries);
    // An asset path such as "assets/images/orvo_tray_icon.ico".
    void setIcon(const QString& assetPath);
    void setToolTip(const QString& text);
    // A notification by the icon (a balloon or a toast, as the system shows them).
    void showMessage(const QString& title, const QString& text);

    QString iconPath() const { return iconPath_; }
    QString toolTip() const { return icon_.toolTip(); }
    QMenu* contextMenu() const { return menu_.get(); }
    // The texts of the notifications shown so far, oldest first.
    const QStringList& shownMessages() const { return shownMessages_; }
    QSystemTrayIcon& icon() { return icon_; }

  signals:
    void leftMouseDown();
    void menuItemClicked(int id);

  private:
    QSystemTrayIcon icon_;
    std::unique_ptr<QMenu> menu_;
    QString iconPath_;
    QStringList shownMessages_;
};

}  // namespace orvo
