#include "widget/popup_content.h"

#include <QVBoxLayout>

namespace orvo {

PopupContent::PopupContent(QWidget* screen, QWidget* parent) : QWidget(parent), screen_(screen) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen_);
}

}  // namespace orvo
