#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace orvo::test {

// The visible widget under root whose text is exactly `text` (a label or a button).
inline QWidget* findByText(QWidget* root, const QString& text) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root->window())) continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->text() == text)
            return label;
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->text() == text)
            return button;
    }
    return nullptr;
}

// Clicks the middle of a widget, as the operator's tap would.
inline void click(QWidget* widget, QPoint at = {}) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// Clicks the visible widget showing `text`; false when there is none.
inline bool clickText(QWidget* root, const QString& text) {
    QWidget* widget = findByText(root, text);
    if (widget == nullptr) return false;
    click(widget);
    return true;
}

}  // namespace orvo::test
