#include "view/device/waiting_entry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "view/device/device_tile.h"
#include "widget/product_name.h"
#include "widget/terminal_text.h"
#include "widget/theme.h"

namespace orvo {
namespace {

// White on its colour in either theme, like the alert's "확인".
QPushButton* makeDecisionButton(const QString& text, const QColor& fill, const QString& device,
                                QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setAccessibleDescription(device);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(themeFont(kBodyText, QFont::Medium));
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 4px; padding: 8px 20px; }")
                              .arg(fill.name()));
    return button;
}

// A caption in bold and its value on one line.
void addLine(QHBoxLayout& line, const QString& caption, const std::string& value, QWidget* parent) {
    for (QLabel* label :
         {makeTileLabel(caption, themeFont(14, QFont::Bold), parent),
          makeTileLabel(QString::fromStdString(value), themeFont(kBodyText), parent)}) {
        label->setWordWrap(false);
        line.addWidget(label);
    }
}

}  // namespace

WaitingEntry::WaitingEntry(const WaitingDevice& device, QWidget* parent)
    : QFrame(parent), device_(device) {
    styleWhiteCard(*this);
    const QString name = productDisplayName(device.productCode);
    const QString deviceId = terminalText(device.deviceId);
    const QString identity = name + QLatin1Char(' ') + deviceId;
    setAccessibleName(QStringLiteral("승인 대기 ") + identity);
    setAccessibleDescription(QStringLiteral("마지막 시도: %1, 주소: %2")
                                 .arg(QString::fromStdString(device.lastRefusedAt),
                                      QString::fromStdString(device.peer)));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(makeTileLabel(QStringLiteral("승인 대기"), themeFont(16, QFont::Bold), this));
    texts->addWidget(makeTileLabel(name, themeFont(kBodyText), this));
    texts->addWidget(makeTileLabel(deviceId, themeFont(kBodyText), this));
    auto* lastTry = new QHBoxLayout;
    lastTry->setSpacing(8);
    addLine(*lastTry, QStringLiteral("마지막 시도:"), device.lastRefusedAt, this);
    lastTry->addSpacing(16);
    addLine(*lastTry, QStringLiteral("주소:"), device.peer, this);
    lastTry->addStretch(1);
    texts->addLayout(lastTry);

    const ColorScheme& scheme = colorScheme();
    QPushButton* approve =
        makeDecisionButton(QStringLiteral("승인"), scheme.primary, identity, this);
    approve->setObjectName(QStringLiteral("approve"));
    connect(approve, &QPushButton::clicked, this, &WaitingEntry::approvePressed);
    QPushButton* reject = makeDecisionButton(QStringLiteral("거부"), scheme.error, identity, this);
    reject->setObjectName(QStringLiteral("reject"));
    connect(reject, &QPushButton::clicked, this, &WaitingEntry::rejectPressed);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(16);
    layout->addLayout(texts, 1);
    layout->addWidget(approve);
    layout->addWidget(reject);
}

}  // namespace orvo
