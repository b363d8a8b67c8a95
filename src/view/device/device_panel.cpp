#include "view/device/device_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "view/device/device_tile.h"
#include "widget/pressable_card.h"
#include "widget/product_name.h"
#include "widget/symbol_icon.h"
#include "widget/theme.h"

namespace orvo {

DevicePanel::DevicePanel(ConnectionId connection, const Client& client, QWidget* parent)
    : QWidget(parent), connection_(connection), client_(client) {
    // Every control is made in the order shown, which Tab and the accessibility tree follow.
    setAutoFillBackground(true);
    const ColorScheme& scheme = colorScheme();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closePanel"));
    close->setAccessibleName(QStringLiteral("닫기"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon(Symbol::doubleArrowRight, scheme.onBackground, 24));
    close->setIconSize(QSize(24, 24));
    connect(close, &QToolButton::clicked, this, &DevicePanel::closePressed);
    top->addWidget(close);
    top->addStretch(1);
    auto* unknown = new QLabel(QStringLiteral("unknown"), this);
    unknown->setFont(themeFont(16, QFont::Bold));
    top->addWidget(unknown);
    top->addStretch(1);
    top->addWidget(new QLabel(productDisplayName(client_.productCode), this));
    layout->addLayout(top);

    restartCard_ = new PressableCard(this);
    styleWhiteCard(*restartCard_);
    restartCard_->setAccessibleName(QStringLiteral("재실행"));
    // The symbol button takes its own presses, so only the rest of the card reaches here.
    connect(restartCard_, &PressableCard::clicked, this,
            [this] { emit restartPressed(connection_, client_); });
    auto* card = new QHBoxLayout(restartCard_);
    card->setContentsMargins(10, 10, 10, 10);
    auto* label = new QLabel(QStringLiteral("재실행"), restartCard_);
    QPalette dark = label->palette();
    dark.setColor(QPalette::WindowText, QColor(0x09, 0x09, 0x09));
    label->setPalette(dark);
    card->addWidget(label);
    card->addStretch(1);
    restartSymbol_ = new QToolButton(restartCard_);
    restartSymbol_->setObjectName(QStringLiteral("restartSymbol"));
    restartSymbol_->setAccessibleName(QStringLiteral("재실행 아이콘"));
    restartSymbol_->setAutoRaise(true);
    restartSymbol_->setIcon(symbolIcon(Symbol::restart, QColor(0x09, 0x09, 0x09), 24));
    restartSymbol_->setIconSize(QSize(24, 24));
    card->addWidget(restartSymbol_);
    layout->addWidget(restartCard_);

    removeCard_ = new PressableCard(this);
    styleWhiteCard(*removeCard_);
    const QString remove = QStringLiteral("목록에서 삭제");
    removeCard_->setAccessibleName(remove);
    connect(removeCard_, &PressableCard::clicked, this, [this] { emit removePressed(client_); });
    auto* removeRow = new QHBoxLayout(removeCard_);
    removeRow->setContentsMargins(10, 10, 10, 10);
    removeRow->addWidget(makeTileLabel(remove, label->font(), removeCard_));
    removeRow->addStretch(1);
    // A picture only, in the room of the restart button, so that both cards are alike.
    auto* removeSymbol = new QLabel(removeCard_);
    removeSymbol->setPixmap(symbolIcon(Symbol::close, QColor(0x09, 0x09, 0x09), 24).pixmap(24, 24));
    removeSymbol->setAlignment(Qt::AlignCenter);
    removeSymbol->setFixedSize(restartSymbol_->sizeHint());
    removeRow->addWidget(removeSymbol);
    removeCard_->hide();
    layout->addWidget(removeCard_);
    layout->addStretch(1);
}

void DevicePanel::setRemovable(bool removable) {
    removeCard_->setVisible(removable);
}

DevicePanel* widgetDevice(ConnectionId connection, const Client& client) {
    return new DevicePanel(connection, client);
}

}  // namespace orvo
