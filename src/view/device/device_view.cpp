#include "view/device/device_view.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "log/diagnostic_log.h"
#include "view/device/device_grid.h"
#include "view/device/device_panel.h"
#include "view/device/device_tile.h"
#include "view/device/waiting_entry.h"
#include "widget/app_services.h"
#include "widget/ask_after_press.h"
#include "widget/message_alert.h"
#include "widget/popup.h"
#include "widget/product_name.h"
#include "widget/relay_control.h"
#include "widget/screen_stack.h"
#include "widget/terminal_text.h"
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

// What an entry shows; the same device tried again is a change.
bool sameEntries(const std::vector<WaitingDevice>& a, const std::vector<WaitingDevice>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const WaitingDevice& x, const WaitingDevice& y) {
                          return x.sequence == y.sequence && x.peer == y.peer &&
                                 x.lastRefusedAt == y.lastRefusedAt;
                      });
}

}  // namespace

DeviceView::DeviceView(AppServices& services, const QString& productCode, QWidget* parent)
    : QWidget(parent),
      services_(services),
      productCode_(productCode),
      screenTag_(makeScreenTag()),
      darkTheme_(colorScheme().dark),
      grid_(new DeviceGrid),
      waitingList_(new QWidget) {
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
    // A stop of Tab, so that the arrow keys scroll a grid taller than the window.
    scroll->setAccessibleName(QStringLiteral("장치 리스트"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(DeviceGrid::kSpacing);
    pageLayout->addWidget(grid_);
    auto* waitingLayout = new QVBoxLayout(waitingList_);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    waitingLayout->setSpacing(DeviceGrid::kSpacing);
    waitingList_->hide();
    pageLayout->addWidget(waitingList_);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    registryListener_ = services_.clients.addListener([this] { scheduleDependenciesChanged(); });
    connect(&services_.relay, &RelayControl::changed, this, &DeviceView::scheduleFollowRelay);
    redrawGrid();
    redrawWaiting(waitingOfThisType());
}

DeviceView::~DeviceView() {
    services_.clients.removeListener(registryListener_);
}

DevicePanel* DeviceView::panel() const {
    return popup_ ? qobject_cast<DevicePanel*>(popup_->content()) : nullptr;
}

QList<WaitingEntry*> DeviceView::waitingEntries() const {
    return waitingList_->findChildren<WaitingEntry*>(Qt::FindDirectChildrenOnly);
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
    panel->setRemovable(services_.relay.knownDevicesOnly());
    connect(panel, &DevicePanel::removePressed, this, &DeviceView::confirmRemoval);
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
    // The entries' controls take the theme's colours.
    redrawWaiting(waitingOfThisType());
    if (shown_) scheduleDependenciesChanged();
}

void DeviceView::runOnceQueued(bool& pending, void (DeviceView::*work)()) {
    if (std::exchange(pending, true)) return;
    QMetaObject::invokeMethod(
        this,
        [this, &pending, work] {
            pending = false;
            (this->*work)();
        },
        Qt::QueuedConnection);
}

void DeviceView::scheduleDependenciesChanged() {
    // Several registry notices of one relay event give one pass.
    runOnceQueued(changePending_, &DeviceView::dependenciesChanged);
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

void DeviceView::scheduleFollowRelay() {
    // Queued: an entry's own press changes the relay, and its entry must outlive the press.
    runOnceQueued(relayChangePending_, &DeviceView::followRelay);
}

void DeviceView::followRelay() {
    if (DevicePanel* open = panel()) open->setRemovable(services_.relay.knownDevicesOnly());
    std::vector<WaitingDevice> waiting = waitingOfThisType();
    // The relay changes with every message it handles; the entries only with the waiting list.
    if (!sameEntries(waiting, shownWaiting_)) redrawWaiting(std::move(waiting));
}

std::vector<WaitingDevice> DeviceView::waitingOfThisType() const {
    std::vector<WaitingDevice> waiting;
    if (!services_.relay.knownDevicesOnly()) return waiting;
    const std::string productCode = productCode_.toStdString();
    for (const WaitingDevice& device : services_.relay.waitingDevices()) {
        if (device.productCode == productCode) waiting.push_back(device);
    }
    return waiting;
}

void DeviceView::redrawWaiting(std::vector<WaitingDevice> waiting) {
    qDeleteAll(waitingEntries());
    shownWaiting_ = std::move(waiting);
    for (const WaitingDevice& device : shownWaiting_) {
        auto* entry = new WaitingEntry(device, waitingList_);
        connect(entry, &WaitingEntry::approvePressed, this, [this, entry] {
            const WaitingDevice& approved = entry->device();
            alertOnError(this, QStringLiteral("장치를 승인하지 못했습니다"),
                         services_.relay.approveDevice(approved.productCode, approved.deviceId));
        });
        connect(entry, &WaitingEntry::rejectPressed, this, [this, entry] {
            services_.relay.rejectDevice(entry->device().productCode, entry->device().deviceId);
        });
        waitingList_->layout()->addWidget(entry);
    }
    waitingList_->setVisible(!shownWaiting_.empty());
}

void DeviceView::confirmRemoval(const Client& client) {
    const QString question = productDisplayName(client.productCode) + QLatin1Char(' ') +
                             terminalText(client.deviceId) +
                             QStringLiteral(
                                 "\r\n이 장치를 승인된 장치 목록에서 삭제하고 연결을 끊습니다. "
                                 "삭제하시겠습니까?");
    askAfterPress(this, services_.ask, question, [this, client] {
        alertOnError(this, QStringLiteral("장치를 목록에서 삭제하지 못했습니다"),
                     services_.relay.removeKnownDevice(client.productCode, client.deviceId));
    });
}

}  // namespace orvo
