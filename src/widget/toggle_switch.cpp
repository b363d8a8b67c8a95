#include "widget/toggle_switch.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace orvo {
namespace {

// Qt shows a checkable button with a toggle action alone; a switch is pressed as well.
class AccessibleToggleSwitch : public QAccessibleWidget {
  public:
    explicit AccessibleToggleSwitch(ToggleSwitch* toggle)
        : QAccessibleWidget(toggle, QAccessible::CheckBox) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = toggle()->isChecked();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << pressAction() << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (!widget()->isEnabled()) return;
        if (action == pressAction() || action == toggleAction()) {
            toggle()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction() || action == toggleAction()) return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

  private:
    ToggleSwitch* toggle() const { return static_cast<ToggleSwitch*>(widget()); }
};

QAccessibleInterface* accessibleToggleSwitch(const QString& className, QObject* object) {
    if (className != QLatin1String(ToggleSwitch::staticMetaObject.className())) return nullptr;
    return new AccessibleToggleSwitch(static_cast<ToggleSwitch*>(object));
}

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab and a click, switched by Space (QAbstractButton's own keys).
    setFocusPolicy(Qt::StrongFocus);
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleToggleSwitch);
        return true;
    }();
    Q_UNUSED(accessible);
}

QSize ToggleSwitch::sizeHint() const {
    return {52, 32};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal radius = track.height() / 2;
    const QPalette& colours = palette();
    painter.setPen(isChecked() ? Qt::NoPen : QPen(colours.color(QPalette::Mid), 2));
    painter.setBrush(isChecked() ? colours.color(QPalette::Highlight)
                                 : colours.color(QPalette::Base));
    painter.drawRoundedRect(track, radius, radius);
    if (hasFocus()) {
        // Where the keyboard is: a ring around the track.
        painter.setPen(QPen(colours.color(QPalette::Highlight), 1.5, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }

    const qreal knob = track.height() - 8;
    const qreal x = isChecked() ? track.right() - 4 - knob : track.left() + 4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colours.color(QPalette::HighlightedText)
                                 : colours.color(QPalette::Mid));
    painter.drawEllipse(QRectF(x, track.top() + 4, knob, knob));
}

}  // namespace orvo
