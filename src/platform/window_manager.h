#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace orvo {

// The window-management service over the program's one window: size limits, show and hide,
// and prevent-close, which turns the close control into a close request for the listener.
// The window keeps its described size wherever the screen's work area holds it, frame
// included; on a smaller work area (a small screen, large scaling) it takes the work area.
class WindowManager : public QObject {
    Q_OBJECT

  public:
    static constexpr QSize kMinimumSize{1280, 800};
    static constexpr QSize kMaximumSize{1920, 1080};
    static constexpr QSize kTraySize{1280, 800};

    explicit WindowManager(QWidget& window, QObject* parent = nullptr);

    // Start-up: size limits, centred in the primary screen's work area, shown and focused.
    void showAtStart();
    // The home screen's options in tray mode: a fixed-size window (1280 x 800 where it fits)
    // without a taskbar button, hidden until the tray icon brings it back.
    void hideToTray();

    void setPreventClose(bool prevent) { preventClose_ = prevent; }
    bool isPreventClose() const { return preventClose_; }
    // Restores a minimised window, shows it and makes it the active window.
    void show();
    void focus();
    void hide();
    // Closes the window for good (prevent-close no longer applies).
    void destroy();

  signals:
    // The close control was used while prevent-close is on; the window stays.
    void closeRequested();
    // The window was closed for good.
    void closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The client area for the preferred size on the screen (the window's place when there is
    // no screen).
    QRect fittedGeometry(QSize preferredSize, const QScreen* screen) const;

    QWidget& window_;
    bool preventClose_ = false;
    bool withoutTaskbarButton_ = false;
    bool handlingCloseRequest_ = false;
    bool closeNow_ = false;
};

}  // namespace orvo
