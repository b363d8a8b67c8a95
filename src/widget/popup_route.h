#pragma once

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace orvo {

// A panel over the current screen, set in from the window's edges by its margins, on a tinted
// barrier. It slides in from one edge when opened and back out when dismissed; a tap on the
// barrier, or Escape, asks the screen stack to remove it. It holds the keyboard while open (Tab
// goes round the panel's controls) and gives it back when dismissed.
class PopupRoute : public QWidget {
    Q_OBJECT

  public:
    struct Margins {
        qreal top;
        qreal bottom;
        qreal left;
        qreal right;
    };
    enum class Edge { bottom, right };

    PopupRoute(QWidget* content, const QColor& barrierColor, Margins margins, Edge from,
               int durationMs, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    const Margins& margins() const { return margins_; }
    QColor barrierColor() const { return barrierColor_; }
    int durationMs() const { return durationMs_; }
    // The panel's place when fully open.
    QRect panelRect() const;

    // Plays the entry animation.
    void open();
    // Plays the entry animation backwards, then deletes the popup. Emits closed() at once.
    void dismiss();

  signals:
    void dismissRequested();
    void closed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place(qreal progress);

    QWidget* content_;
    QColor barrierColor_;
    Margins margins_;
    Edge from_;
    int durationMs_;
    qreal progress_ = 0;
    bool dismissed_ = false;
    QPointer<QWidget> returnFocus_;
    QVariantAnimation animation_;
};

}  // namespace orvo
