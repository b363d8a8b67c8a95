#include "view/device/device_grid.h"

namespace orvo {

DeviceGrid::DeviceGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DeviceGrid::setTiles(const QList<QWidget*>& tiles) {
    qDeleteAll(tiles_);
    tiles_ = tiles;
    for (QWidget* tile : tiles_) {
        tile->setParent(this);
        tile->show();
    }
    placeTiles();
    updateGeometry();
}

int DeviceGrid::tileSize(int width) const {
    return qMax(0, (width - kSpacing * (kColumns - 1)) / kColumns);
}

int DeviceGrid::heightForWidth(int width) const {
    const int rows = (static_cast<int>(tiles_.size()) + kColumns - 1) / kColumns;
    if (rows == 0) return 0;
    return rows * tileSize(width) + (rows - 1) * kSpacing;
}

QSize DeviceGrid::sizeHint() const {
    return QSize(width(), heightForWidth(width()));
}

void DeviceGrid::resizeEvent(QResizeEvent*) {
    placeTiles();
}

void DeviceGrid::placeTiles() {
    const int size = tileSize(width());
    for (int i = 0; i < tiles_.size(); ++i) {
        const int row = i / kColumns;
        const int column = i % kColumns;
        tiles_[i]->setGeometry(column * (size + kSpacing), row * (size + kSpacing), size, size);
    }
}

}  // namespace orvo
