#pragma once

#include <QWidget>

#include "widget/symbol_icon.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace orvo {

// The bar at the top of a screen or popup: an optional back button, the title, and controls at
// its right end.
class TitleBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 56;

    TitleBar(const QString& title, int titlePixelSize, bool withBackButton,
             QWidget* parent = nullptr);

    // Appends a control at the right end.
    void addTrailing(QWidget* widget);
    void addTrailingSpacing(int width);
    // A flat symbol button in the bar's text colour.
    QToolButton* makeSymbolButton(Symbol symbol, int iconSize, const QString& name);
    // Gives a button in the bar the bar's look: its text colour, and a hover and press tint
    // that keeps the symbol visible in either theme.
    static void styleBarButton(QToolButton& button);

  signals:
    void backPressed();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QHBoxLayout* layout_;
    QLabel* title_;
};

}  // namespace orvo
