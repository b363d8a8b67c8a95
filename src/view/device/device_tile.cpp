#include "view/device/device_tile.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

#include "server/date_time.h"
#include "widget/terminal_text.h"
#include "widget/theme.h"

namespace orvo {
namespace {

QString productNameText(const Client& client) {
    const std::string_view name = client.productName();
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString registeredAtText(const Client& client) {
    return QString::fromStdString(formatDateTime(client.registeredAt));
}

}  // namespace

QLabel* makeTileLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Tile texts are dark on white in either theme.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x09, 0x09, 0x09));
    label->setPalette(palette);
    return label;
}

void styleWhiteCard(QWidget& card) {
    card.setObjectName(QStringLiteral("whiteCard"));
    card.setStyleSheet(QStringLiteral("#whiteCard { background: white; border-radius: 8px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(&card);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 60));
    card.setGraphicsEffect(shadow);
}

DeviceTile::DeviceTile(ConnectionId connection, const Client& client, QWidget* parent)
    : PressableCard(parent), connection_(connection), client_(client) {
    styleWhiteCard(*this);
    setAccessibleName(productNameText(client) + QLatin1Char(' ') + terminalText(client.deviceId));
    setAccessibleDescription(QStringLiteral("최근업데이트: ") + registeredAtText(client));
    connect(this, &PressableCard::clicked, this, [this] { emit clicked(connection_, client_); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    layout->addWidget(makeTileLabel(QStringLiteral("unknown"), themeFont(16, QFont::Bold), this));
    layout->addWidget(makeTileLabel(productNameText(client), themeFont(kBodyText), this));
    layout->addWidget(makeTileLabel(terminalText(client.deviceId), themeFont(kBodyText), this));
    layout->addStretch(1);
    layout->addWidget(
        makeTileLabel(QStringLiteral("최근업데이트:"), themeFont(14, QFont::Bold), this));
    layout->addWidget(makeTileLabel(registeredAtText(client), themeFont(kBodyText), this));
}

}  // namespace orvo
