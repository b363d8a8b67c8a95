#pragma once

#include <QList>
#include <QWidget>

namespace orvo {

// Square tiles in rows of five, 20 units apart, filling each row left to right. Its height
// follows from its width, so it scrolls vertically inside a scroll area.
class DeviceGrid : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kColumns = 5;
    static constexpr int kSpacing = 20;

    explicit DeviceGrid(QWidget* parent = nullptr);

    // Replaces the tiles; the grid takes them over.
    void setTiles(const QList<QWidget*>& tiles);
    const QList<QWidget*>& tiles() const { return tiles_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int tileSize(int width) const;
    void placeTiles();

    QList<QWidget*> tiles_;
};

}  // namespace orvo
