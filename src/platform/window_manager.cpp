#include "platform/window_manager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "platform/taskbar_button.h"
#include "platform/window_placement.h"

namespace orvo {
namespace {

QMargins frameMarginsOf(QWidget& window) {
    // The native window knows the frame its style gives it from its creation on, before it is
    // shown; creating it early changes nothing else.
    window.winId();
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

}  // namespace

WindowManager::WindowManager(QWidget& window, QObject* parent) : QObject(parent), window_(window) {
    window_.installEventFilter(this);
}

QRect WindowManager::fittedGeometry(QSize preferredSize, const QScreen* screen) const {
    if (screen == nullptr) return QRect(window_.pos(), preferredSize);
    return fittedClientGeometry(screen->availableGeometry(), frameMarginsOf(window_),
                                preferredSize);
}

void WindowManager::showAtStart() {
    const QRect geometry = fittedGeometry(kMinimumSize, QGuiApplication::primaryScreen());
    // On a small work area the smaller window is the least the operator may size it to.
    window_.setMinimumSize(kMinimumSize.boundedTo(geometry.size()));
    window_.setMaximumSize(kMaximumSize);
    window_.setGeometry(geometry);
    show();
    focus();
}

void WindowManager::hideToTray() {
    window_.setWindowState(window_.windowState() & ~Qt::WindowFullScreen);
    withoutTaskbarButton_ = true;
    prepareWithoutTaskbarButton(window_);
    // Placed anew, so that the window the tray brings back lies wholly in the work area of the
    // screen it is on, whatever the operator did with it before.
    const QRect geometry = fittedGeometry(kTraySize, window_.screen());
    window_.setFixedSize(geometry.size());
    window_.setGeometry(geometry);
    hide();
    focus();
}

void WindowManager::show() {
    if (window_.isMinimized()) window_.showNormal();
    window_.show();
    if (withoutTaskbarButton_) removeTaskbarButton(window_);
    window_.raise();
    window_.activateWindow();
}

void WindowManager::focus() {
    window_.setFocus(Qt::ActiveWindowFocusReason);
}

void WindowManager::hide() {
    window_.hide();
}

void WindowManager::destroy() {
    preventClose_ = false;
    // Inside the close request the window is closing already: that close goes through.
    if (handlingCloseRequest_) {
        closeNow_ = true;
        return;
    }
    window_.close();
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Close) {
        if (preventClose_) {
            handlingCloseRequest_ = true;
            emit closeRequested();
            handlingCloseRequest_ = false;
            if (!std::exchange(closeNow_, false)) {
                event->ignore();
                return true;
            }
        }
        emit closed();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace orvo
