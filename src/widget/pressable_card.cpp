#include "widget/pressable_card.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>

#include "widget/focus_ring.h"

namespace orvo {

PressableCard::PressableCard(QWidget* parent) : QAbstractButton(parent) {
    // Reached by Tab, not by a click: a pointer press leaves the card looking as it did.
    setFocusPolicy(Qt::TabFocus);
    // Laid out as the frame it replaces, not as a push button.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
}

void PressableCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (hasFocus()) drawFocusRing(painter, rect(), palette());
}

void PressableCard::keyPressEvent(QKeyEvent* event) {
    // Space is the button's own key; Enter presses a card as it does a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace orvo
