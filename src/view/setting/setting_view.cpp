#include "view/setting/setting_view.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/version_info.h"
#include "view/setting/setting_tile.h"
#include "view/setting/tile_icon.h"
#include "widget/ask_after_press.h"
#include "widget/message_alert.h"
#include "widget/pressable_card.h"
#include "widget/relay_control.h"
#include "widget/theme.h"
#include "widget/title_bar.h"
#include "widget/toggle_switch.h"

namespace orvo {
namespace {

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setContentsMargins(20, 16, 20, 4);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

}  // namespace

SettingView::SettingView(SettingContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    // Made in the order shown, which Tab and the accessibility tree follow: the bar first.
    QWidget* bar = buildTitleBar();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A stop of Tab, so that the arrow keys scroll to the tiles that Tab does not reach.
    scroll->setAccessibleName(QStringLiteral("설정"));
    scroll->setWidget(buildList());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);
    redraw();
}

QWidget* SettingView::buildTitleBar() {
    auto* bar = new TitleBar(QStringLiteral("설정"), kTitleLarge, true, this);
    connect(bar, &TitleBar::backPressed, this, [this] { context_.back(); });
    return bar;
}

QWidget* SettingView::buildList() {
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(sectionTitle(QStringLiteral("일반"), list));
    // The one row that is pressed: the sign-out.
    accountCard_ = new PressableCard(list);
    accountCard_->setAccessibleName(QStringLiteral("계정"));
    connect(accountCard_, &PressableCard::clicked, this, &SettingView::signOut);
    auto* accountRow = new QVBoxLayout(accountCard_);
    accountRow->setContentsMargins(0, 0, 0, 0);
    auto* account = new SettingTile(TileIcon::person, QStringLiteral("계정"), accountCard_);
    account->setObjectName(QStringLiteral("accountTile"));
    account->emphasiseValue();
    accountValue_ = account->value();
    accountRow->addWidget(account);
    layout->addWidget(accountCard_);

    auto* address = new SettingTile(TileIcon::wifi, QStringLiteral("IP Address"), list);
    address->setObjectName(QStringLiteral("addressTile"));
    addressValue_ = address->value();
    layout->addWidget(address);

    layout->addWidget(sectionTitle(QStringLiteral("동작"), list));
    // The heartbeat has no setting: the tile only reports it.
    auto* heartbeat = new SettingTile(TileIcon::heartMonitor, QStringLiteral("Heartbeat"), list);
    heartbeat->setObjectName(QStringLiteral("heartbeatTile"));
    heartbeat->value()->setText(QStringLiteral("On"));
    layout->addWidget(heartbeat);

    layout->addWidget(sectionTitle(QStringLiteral("정보"), list));
    auto* version = new SettingTile(TileIcon::info, QStringLiteral("버전"), list);
    version->setObjectName(QStringLiteral("versionTile"));
    version->emphasiseValue();
    versionValue_ = version->value();
    layout->addWidget(version);

    // A section of its own after the described ones, so that none of them moves.
    layout->addWidget(sectionTitle(QStringLiteral("보안"), list));
    const QString knownDevicesOnly = QStringLiteral("등록된 장치만 허용");
    auto* knownDevices = new SettingTile(TileIcon::shieldCheck, knownDevicesOnly, list);
    knownDevices->setObjectName(QStringLiteral("knownDevicesOnlyTile"));
    knownDevicesOnlySwitch_ = new ToggleSwitch;
    knownDevicesOnlySwitch_->setObjectName(QStringLiteral("knownDevicesOnlySwitch"));
    knownDevicesOnlySwitch_->setAccessibleName(knownDevicesOnly);
    knownDevices->setControl(knownDevicesOnlySwitch_);
    connect(knownDevicesOnlySwitch_, &ToggleSwitch::clicked, this,
            &SettingView::knownDevicesOnlyPressed);
    connect(context_.relay, &RelayControl::changed, this, &SettingView::redraw);
    layout->addWidget(knownDevices);
    layout->addStretch(1);
    return list;
}

void SettingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (initialised_) return;
    initialised_ = true;
    // Loaded after the first drawing, which shows the values still unknown.
    QTimer::singleShot(0, this, &SettingView::initSettingInfo);
}

void SettingView::initSettingInfo() {
    const std::optional<QHostAddress> address =
        getIpAddress(context_.interfaceAddresses(), *context_.log);
    context_.log->flush();
    // Without a usable address the tile stays empty.
    ipAddress_ = address ? address->toString() : QString();
    const VersionInfo info = programVersionInfo();
    version_ = info.version;
    buildNumber_ = info.buildNumber;
    accountName_ = context_.preferences->userId();
    redraw();
}

void SettingView::redraw() {
    accountValue_->setText(accountName_ + QStringLiteral(" 로그아웃"));
    accountCard_->setAccessibleDescription(accountValue_->text());
    addressValue_->setText(ipAddress_);
    knownDevicesOnlySwitch_->setChecked(context_.relay->knownDevicesOnly());
    versionValue_->setText(version_ + QLatin1Char('.') + buildNumber_);
}

void SettingView::knownDevicesOnlyPressed(bool on) {
    // Back to the relay's mode until the change has been made.
    redraw();
    if (!on) {
        alertOnError(this, QStringLiteral("등록된 장치만 허용을 끄지 못했습니다"),
                     context_.relay->setKnownDevicesOnly(false));
        return;
    }
    // Turning it on approves the terminals registered now, so that the store keeps its own.
    const QString question = QStringLiteral(
                                 "지금 연결된 단말 %1대를 승인된 장치로 등록하고, 목록에 없는 "
                                 "장치의 연결을 거부합니다. 켜시겠습니까?")
                                 .arg(context_.clients->size());
    askAfterPress(this, context_.ask, question, [this] {
        alertOnError(this, QStringLiteral("등록된 장치만 허용을 켜지 못했습니다"),
                     context_.relay->setKnownDevicesOnly(true));
    });
}

void SettingView::signOut() {
    context_.preferences->setAutoLogin(false);
    context_.openLogin();
}

}  // namespace orvo
