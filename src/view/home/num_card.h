#pragma once

#include <QString>

#include "widget/pressable_card.h"

class QLabel;

namespace orvo {

// An 80 x 80 counter card: a product type's display name above its number of registered
// terminals. Tapping it emits clicked(). Read aloud as its name, then the number.
class NumCard : public PressableCard {
    Q_OBJECT

  public:
    static constexpr int kSize = 80;

    NumCard(const QString& productCode, const QString& name, QWidget* parent = nullptr);

    QString productCode() const { return productCode_; }
    void setCount(std::size_t count);
    QString countText() const;

  signals:
    void clicked(const QString& productCode);

  public:
    // The colours taken from the theme, again after a theme change.
    void applyThemeColours();

  private:
    QString productCode_;
    QLabel* count_;
};

// The card of one product code, named by its display name.
NumCard* wgNumCard(const QString& productCode, QWidget* parent = nullptr);

}  // namespace orvo
