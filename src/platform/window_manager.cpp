#include "platform/window_manager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <utility>

#include "platform/taskbar_button.h"

namespace orvo {

WindowManager::WindowManager(QWidget& window, QObject* parent) : QObject(parent), window_(window) {
    window_.installEventFilter(this);
}

void WindowManager::showAtStart() {
    window_.setMinimumSize(kMinimumSize);
    window_.setMaximumSize(kMaximumSize);
    window_.resize(kMinimumSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window_.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window_.size(),
                                                screen->availableGeometry()));
    }
    show();
    focus();
}

void WindowManager::hideToTray() {
    window_.setWindowState(window_.windowState() & ~Qt::WindowFullScreen);
    withoutTaskbarButton_ = true;
    prepareWithoutTaskbarButton(window_);
    window_.setFixedSize(kTraySize);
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
