#include "view/setting/setting_tile.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace orvo {
namespace {

// A tile is a row of the settings list; as a plain frame it would read as a window's client
// area.
QAccessibleInterface* accessibleSettingTile(const QString& className, QObject* object) {
    if (className != QLatin1String(SettingTile::staticMetaObject.className())) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ListItem);
}

}  // namespace

SettingTile::SettingTile(TileIcon icon, const QString& title, QWidget* parent)
    : QFrame(parent), icon_(icon), iconLabel_(new QLabel(this)) {
    [[maybe_unused]] static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(accessibleSettingTile);
        return true;
    }();
    setMinimumHeight(56);
    setAccessibleName(title);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->setSpacing(16);
    drawIcon();
    auto* titleLabel = new QLabel(title, this);
    value_ = new QLabel(this);
    value_->setTextInteractionFlags(Qt::NoTextInteraction);
    // The account name is typed by the operator: shown as written, never as markup.
    value_->setTextFormat(Qt::PlainText);
    layout->addWidget(iconLabel_);
    layout->addWidget(titleLabel);
    layout->addStretch(1);
    layout->addWidget(value_);
}

void SettingTile::emphasiseValue() {
    QFont font = value_->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    value_->setFont(font);
}

void SettingTile::setControl(QWidget* control) {
    value_->hide();
    layout()->addWidget(control);
}

void SettingTile::drawIcon() {
    iconLabel_->setPixmap(
        tileIcon(icon_, palette().color(QPalette::WindowText), 24).pixmap(24, 24));
}

void SettingTile::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) drawIcon();
}

}  // namespace orvo
