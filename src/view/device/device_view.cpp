#include "view/device/device_view.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "log/diagnostic_log.h"
#include "view/device/device_grid.h"
#include "view/device/device_panel.h"
#include "view/device/device_tile.h"
#include "widget/app_services.h"
#include "widget/popup.h"
#include "widget/relay_control.h"
#include "widget/screen_stack.h"
#include "widget/theme.h"
#include "widget/title_bar.h"

namespace orvo {
namespace {

constexpr qreal kPanelLeftMargin = 0.7;

// A short identity of one screen instance for the diagnostic log, such as "#3fa9c".
QString makeScreenTag() {
    return QStringLiteral("#%1").arg(QRandomGenerator::global()->bounded(0x100000), 5, 16,
                                     QLatin1Char('0'));
}

QWidget* makeRestartAllControl(TitleBar& bar) {
    // Its action is deliberately empty: restarting every terminal at once is not offered.
    auto* control = new QToolButton(&bar);
    control->setObjectName(QStringLiteral("restartAll"));
    control->setAutoRaise(true);
    control->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    control->setIcon(symbolIcon(Symbol::restart, colorScheme().onTitleBar, 30));
    control->setIconSize(QSize(30, 30));
    control->setText(QStringLiteral("전체 재실행"));
    control->setFont(themeFont(kTitleLarge, QFont::Medium));
    TitleBar::styleBarButton(*control);
    return control;
}

}  // namespace

DeviceView::DeviceView(AppServices& services, const QString& productCode, QWidget* parent)
    : QWidget(parent),
      services_(services),
      productCode_(productCode),
      screenTag_(makeScreenTag()),
      darkTheme_(colorScheme().dark),
      grid_(new DeviceGrid) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colorScheme().background);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new TitleBar(QStringLiteral("장치 리스트"), kTitleLarge, true, this);
    connect(bar, &TitleBar::backPressed, this, [this] { services_.navigator.remove(this); });
    bar->addTrailing(makeRestartAllControl(*bar));
    bar->addTrailingSpacing(20);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("deviceScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(grid_);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    registryListener_ = services_.clients.addListener([this] { scheduleDependenciesChanged(); });
    redrawGrid();
}

DeviceView::~DeviceView() {
    services_.clients.removeListener(registryListener_);
}

DevicePanel* DeviceView::panel() const {
    return popup_ ? qobject_cast<DevicePanel*>(popup_->content()) : nullptr;
}

void DeviceView::openPanel(ConnectionId connection, const Client& client) {
    panelOpen_ = true;
    DevicePanel* panel = widgetDevice(connection, client);
    auto* popup = new SlidePopup(panel, services_.navigator.width() * kPanelLeftMargin);
    popup_ = popup;
    connect(panel, &DevicePanel::closePressed, this,
            [this, popup] { services_.navigator.remove(popup); });
    connect(panel, &DevicePanel::restartPressed, this,
            [this](ConnectionId target, const Client& terminal) {
                services_.relay.restartApp(target, terminal);
            });
    connect(popup, &SlidePopup::closed, this, [this] { panelOpen_ = false; });
    services_.navigator.push(popup);
}

void DeviceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (std::exchange(shown_, true)) return;
    dependenciesChanged();
}

void DeviceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (shown_ && event->oldSize().isValid() && event->oldSize() != event->size())
        scheduleDependenciesChanged();
}

void DeviceView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    const bool wasDark = std::exchange(darkTheme_, colorScheme().dark);
    if (wasDark == darkTheme_) return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colorScheme().background);
    setPalette(palette);
    if (shown_) scheduleDependenciesChanged();
}

void DeviceView::scheduleDependenciesChanged() {
    // Several registry notices of one relay event give one pass.
    if (std::exchange(changePending_, true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            changePending_ = false;
            dependenciesChanged();
        },
        Qt::QueuedConnection);
}

void DeviceView::dependenciesChanged() {
    services_.log.write("didChangeDependencies() 호출됨 " + screenTag_.toStdString());
    services_.log.flush();
    if (panelOpen_ && popup_) services_.navigator.remove(popup_);
    redrawGrid();
}

void DeviceView::redrawGrid() {
    QList<QWidget*> tiles;
    for (const auto& [connection, client] :
         services_.clients.getClientMap(productCode_.toStdString())) {
        auto* tile = new DeviceTile(connection, client);
        connect(tile, &DeviceTile::clicked, this, &DeviceView::openPanel);
        tiles.append(tile);
    }
    grid_->setTiles(tiles);
}

}  // namespace orvo
