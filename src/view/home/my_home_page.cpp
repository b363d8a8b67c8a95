#include "view/home/my_home_page.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "server/product_codes.h"
#include "view/home/num_card.h"
#include "view/home/traffic_log_model.h"
#include "view/home/traffic_log_table.h"
#include "widget/app_services.h"
#include "widget/relay_control.h"
#include "widget/screen_stack.h"
#include "widget/show_popup.h"
#include "widget/theme.h"
#include "widget/title_bar.h"

namespace orvo {
namespace {

constexpr int kActionIconSize = 30;
constexpr int kDetailLines = 10;
constexpr int kBadgePadding = 4;

}  // namespace

MyHomePage::MyHomePage(AppServices& services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      model_(new TrafficLogModel(services.relay.trafficLog(), this)) {
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar());
    layout->addWidget(buildCounterRow());
    layout->addWidget(buildTable(), 1);

    // A registry change and a server state change of the same relay event give one redraw.
    registryListener_ = services_.clients.addListener([this] { scheduleRedraw(); });
    connect(&services_.relay, &RelayControl::changed, this, &MyHomePage::scheduleRedraw);

    initPackageInfo();
    // The relay lives as long as the program: only the first home screen starts it.
    services_.relay.startOnce();
    redraw();
}

MyHomePage::~MyHomePage() {
    services_.clients.removeListener(registryListener_);
}

QWidget* MyHomePage::buildTitleBar() {
    auto* bar = new TitleBar(QStringLiteral("오르보 로컬서버"), kTitleLarge, false, this);
    const ColorScheme& scheme = colorScheme();

    badge_ = new QLabel(bar);
    badge_->setObjectName(QStringLiteral("businessStatus"));
    badge_->setFixedSize(100, 36);
    badge_->setAlignment(Qt::AlignCenter);
    // The status comes from a terminal: shown as it is written, never as markup.
    badge_->setTextFormat(Qt::PlainText);
    badge_->setFont(themeFont(kTitleLarge, QFont::Medium));
    bar->addTrailing(badge_);

    serverState_ = new QLabel(bar);
    serverState_->setObjectName(QStringLiteral("serverState"));
    serverState_->setFont(themeFont(kTitleMedium));
    QPalette palette = serverState_->palette();
    palette.setColor(QPalette::WindowText, scheme.onTitleBar);
    serverState_->setPalette(palette);
    bar->addTrailing(serverState_);

    runPause_ = bar->makeSymbolButton(Symbol::stop, kActionIconSize, QStringLiteral("runPause"));
    connect(runPause_, &QToolButton::clicked, this, &MyHomePage::onRunPausePressed);
    bar->addTrailing(runPause_);

    QToolButton* settings =
        bar->makeSymbolButton(Symbol::settings, kActionIconSize, QStringLiteral("settings"));
    settings->setAccessibleName(QStringLiteral("설정"));
    connect(settings, &QToolButton::clicked, this,
            [this] { services_.navigator.pushNamed(QStringLiteral("/setting")); });
    bar->addTrailing(settings);
    bar->addTrailingSpacing(8);
    return bar;
}

QWidget* MyHomePage::buildCounterRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    for (const std::string_view code : product::served) {
        NumCard* card = wgNumCard(QString::fromLatin1(code.data(), code.size()), row);
        connect(card, &NumCard::clicked, this, [this](const QString& productCode) {
            services_.navigator.pushNamed(QStringLiteral("/device"),
                                          {{QStringLiteral("product_code"), productCode}});
        });
        cards_[card->productCode()] = card;
        layout->addWidget(card);
    }
    layout->addSpacing(24);
    version_ = new QLabel(row);
    version_->setObjectName(QStringLiteral("version"));
    layout->addWidget(version_);
    layout->addStretch(1);

    // The row scrolls sideways when the window is too narrow for it.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No stop of Tab: the cards in it are.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFixedHeight(NumCard::kSize + 24 +
                           scroll->horizontalScrollBar()->sizeHint().height());
    return scroll;
}

QTableView* MyHomePage::buildTable() {
    auto* table = new TrafficLogTable(this);
    table->setObjectName(QStringLiteral("trafficLog"));
    table->setModel(model_);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAccessibleName(QStringLiteral("전문 목록"));
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(44);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setFixedHeight(48);
    table_ = table;
    applyThemeColours();
    table->setStyleSheet(QStringLiteral("QTableView::item { padding-left: 8px; }"));
    connect(table, &TrafficLogTable::rowOpened, this, &MyHomePage::openRow);
    return table;
}

void MyHomePage::applyThemeColours() {
    table_->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: white; border: none;"
                       " padding-left: 4px; font-size: %2px; font-weight: 500; }")
            .arg(colorScheme().secondary.name())
            .arg(kTitleSmall));
    for (const auto& [code, card] : cards_) card->applyThemeColours();
}

void MyHomePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The operating system's appearance turned while the screen is shown.
    if (event->type() != QEvent::PaletteChange || table_ == nullptr) return;
    applyThemeColours();
    scheduleRedraw();
}

void MyHomePage::initPackageInfo() {
    // The version arrives after the screen is drawn, as an answer of the platform would.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QString version = QCoreApplication::applicationVersion();
            if (!version.isEmpty()) appVersion_ = version;
            scheduleRedraw();
        },
        Qt::QueuedConnection);
}

void MyHomePage::onRunPausePressed() {
    // The status is read once: starting is immediate here, and must not count as running.
    if (!services_.relay.isRunning()) {
        services_.relay.run();
    } else {
        services_.relay.pause();
    }
}

void MyHomePage::openRow(int row) {
    const MsgHeader* entry = model_->entryAt(row);
    if (entry == nullptr || !entry->messageId) return;
    model_->setSelectedMessageId(QString::fromStdString(*entry->messageId));
    scheduleRedraw();

    auto* box = new QPlainTextEdit;
    box->setObjectName(QStringLiteral("messageText"));
    box->setAccessibleName(QStringLiteral("전문 내용"));
    // Tab goes on to the popup's close button instead of typing into the text.
    box->setTabChangesFocus(true);
    box->setPlainText(entry->messageText ? QString::fromStdString(*entry->messageText) : QString());
    const QFontMetrics metrics(box->font());
    box->setFixedHeight(metrics.lineSpacing() * kDetailLines +
                        static_cast<int>(box->document()->documentMargin() * 2) +
                        box->frameWidth() * 2);
    showPopup(services_.navigator, box);
}

QString MyHomePage::selectedMessageId() const {
    return model_->selectedMessageId();
}

NumCard* MyHomePage::numCard(const QString& productCode) const {
    const auto found = cards_.find(productCode);
    return found == cards_.end() ? nullptr : found->second;
}

void MyHomePage::scheduleRedraw() {
    if (std::exchange(redrawPending_, true)) return;
    QMetaObject::invokeMethod(this, &MyHomePage::redraw, Qt::QueuedConnection);
}

void MyHomePage::redraw() {
    redrawPending_ = false;
    ++redrawCount_;
    const RelayControl& relay = services_.relay;
    const ColorScheme& scheme = colorScheme();

    const QString status = relay.businessStatus();
    // A status wider than the badge keeps its start and ends in "…".
    const int room = badge_->width() - 2 * kBadgePadding;
    badge_->setText(badge_->fontMetrics().elidedText(status, Qt::ElideRight, room));
    badge_->setStyleSheet(
        QStringLiteral("background: %1; color: white; border-radius: 8px;")
            .arg((status == QLatin1String("OPEN") ? scheme.secondary : scheme.error).name()));

    const bool on = relay.isRunning();
    serverState_->setText(on ? QStringLiteral("서버 정상 실행") : QStringLiteral("서버 일시 정지"));
    // The symbol shows the state; the tree names what a press does and reads the state after.
    runPause_->setAccessibleName(on ? QStringLiteral("일시정지") : QStringLiteral("실행"));
    runPause_->setAccessibleDescription(serverState_->text());
    runPause_->setIcon(
        symbolIcon(on ? Symbol::play : Symbol::stop, scheme.onTitleBar, kActionIconSize));

    for (const auto& [code, card] : cards_)
        card->setCount(services_.clients.getClientCount(code.toStdString()));
    version_->setText(QStringLiteral("Ver: ") + appVersion_);
    model_->refresh();
}

}  // namespace orvo
