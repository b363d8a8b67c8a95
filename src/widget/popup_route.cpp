#include "widget/popup_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvo {

PopupRoute::PopupRoute(QWidget* content, const QColor& barrierColor, Margins margins, Edge from,
                       int durationMs, QWidget* parent)
    : QWidget(parent),
      content_(content),
      barrierColor_(barrierColor),
      margins_(margins),
      from_(from),
      durationMs_(durationMs) {
    content_->setParent(this);
    // It takes the keyboard when it opens (open()), but is no stop of Tab: the barrier has no
    // name to read, and Tab goes on to the panel's controls.
    setFocusPolicy(Qt::NoFocus);
    animation_.setDuration(durationMs_);
    animation_.setEasingCurve(QEasingCurve::Linear);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { place(value.toReal()); });
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        if (dismissed_) deleteLater();
    });
}

QRect PopupRoute::panelRect() const {
    return QRectF(margins_.left, margins_.top, width() - margins_.left - margins_.right,
                  height() - margins_.top - margins_.bottom)
        .toRect();
}

void PopupRoute::open() {
    // Takes the keyboard from the screen below, so that Escape reaches it.
    returnFocus_ = QApplication::focusWidget();
    setFocus(Qt::PopupFocusReason);
    place(0);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.start();
}

void PopupRoute::dismiss() {
    if (dismissed_) return;
    dismissed_ = true;
    // The screen below takes the pointer again while the panel leaves.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The keyboard goes back where it was before the popup opened, such as the row it opened.
    QWidget* focused = QApplication::focusWidget();
    if (returnFocus_ && (focused == this || isAncestorOf(focused)))
        returnFocus_->setFocus(Qt::PopupFocusReason);
    emit closed();
    animation_.stop();
    animation_.setStartValue(progress_);
    animation_.setEndValue(0.0);
    animation_.setDuration(static_cast<int>(durationMs_ * progress_));
    if (animation_.duration() == 0) {
        deleteLater();
        return;
    }
    animation_.start();
}

void PopupRoute::place(qreal progress) {
    progress_ = progress;
    QRect panel = panelRect();
    if (from_ == Edge::bottom) {
        panel.translate(0, qRound((1 - progress) * height()));
    } else {
        panel.translate(qRound((1 - progress) * width()), 0);
    }
    content_->setGeometry(panel);
    update();
}

void PopupRoute::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor barrier = barrierColor_;
    barrier.setAlphaF(barrier.alphaF() * progress_);
    painter.fillRect(rect(), barrier);
}

void PopupRoute::mousePressEvent(QMouseEvent* event) {
    // The panel takes its own taps; whatever reaches the route is a tap on the barrier.
    if (!content_->geometry().contains(event->position().toPoint())) emit dismissRequested();
    event->accept();
}

void PopupRoute::keyPressEvent(QKeyEvent* event) {
    // Escape is the keyboard's tap beside the panel.
    if (event->key() == Qt::Key_Escape && !dismissed_) {
        emit dismissRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PopupRoute::focusNextPrevChild(bool next) {
    // The screen below lies behind the barrier: Tab goes round the panel's controls.
    QWidget* const from = QApplication::focusWidget();
    if (from == nullptr || dismissed_) return QWidget::focusNextPrevChild(next);
    QWidget* candidate = from;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) != 0) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != from);
    return false;
}

void PopupRoute::resizeEvent(QResizeEvent*) {
    place(progress_);
}

}  // namespace orvo
