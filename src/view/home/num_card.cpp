#include "view/home/num_card.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

#include "server/product_codes.h"
#include "widget/theme.h"

namespace orvo {

NumCard::NumCard(const QString& productCode, const QString& name, QWidget* parent)
    : PressableCard(parent), productCode_(productCode) {
    setObjectName(QStringLiteral("numCard_") + productCode);
    setFixedSize(kSize, kSize);
    // The tree reads the card by its name and then its number, as the eye does.
    setAccessibleName(name);
    connect(this, &PressableCard::clicked, this, [this] { emit clicked(productCode_); });
    applyThemeColours();
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 8, 6, 8);
    auto* nameLabel = new QLabel(name, this);
    nameLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setFont(themeFont(kTitleSmall, QFont::Medium));
    count_ = new QLabel(this);
    setCount(0);
    count_->setAlignment(Qt::AlignCenter);
    count_->setFont(themeFont(24, QFont::Bold));
    layout->addWidget(nameLabel);
    layout->addWidget(count_);
}

void NumCard::applyThemeColours() {
    setStyleSheet(QStringLiteral("orvo--NumCard { background: %1; border-radius: 8px; }")
                      .arg(colorScheme().surface.name()));
}

void NumCard::setCount(std::size_t count) {
    const QString text = QString::number(count);
    count_->setText(text);
    setAccessibleDescription(text);
}

QString NumCard::countText() const {
    return count_->text();
}

NumCard* wgNumCard(const QString& productCode, QWidget* parent) {
    const std::string code = productCode.toStdString();
    return new NumCard(productCode,
                       QString::fromUtf8(getProductName(code).data(),
                                         static_cast<qsizetype>(getProductName(code).size())),
                       parent);
}

}  // namespace orvo
