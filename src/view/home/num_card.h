#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace orvo {

// An 80 x 80 counter card: a product type's display name above its number of registered
// terminals. Tapping it emits clicked().
class NumCard : public QFrame {
    Q_OBJECT

  public:
    static constexpr int kSize = 80;

    NumCard(const QString& productCode, const QString& name, QWidget* parent = nullptr);

    QString productCode() const { return productCode_; }
    void setCount(std::size_t count);
    QString countText() const;

  signals:
    void clicked(const QString& productCode);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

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
