#include "view/login/login_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "view/login/busy_indicator.h"
#include "view/login/on_screen_keyboard.h"
#include "widget/theme.h"
#include "widget/title_bar.h"
#include "widget/toggle_switch.h"

namespace orvo {
namespace {

constexpr int kFormWidth = 500;

QLabel* errorLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: #BE4344;"));
    label->hide();
    return label;
}

}  // namespace

LoginView::LoginView(LoginContext context, QWidget* parent)
    : QWidget(parent),
      flow_(context,
            [this, show = context.showMessageBox](const QString& title, const QString& content,
                                                  std::function<void()> closed) {
                show(this, title, content, std::move(closed));
            }) {
    // Made in the order shown, which Tab and the accessibility tree follow: the bar first.
    QWidget* bar = buildTitleBar(context);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No stop of Tab: the form's controls are.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(buildForm());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);

    connect(&flow_, &SignInFlow::formFilled, this, &LoginView::showForm);
    connect(&flow_, &SignInFlow::stateChanged, this, &LoginView::showState);
}

QWidget* LoginView::buildTitleBar(const LoginContext& context) {
    auto* bar = new TitleBar(QStringLiteral("오르보"), kTitleLarge, false, this);
    if (context.platform == HostPlatform::Windows) {
        auto* keyboard = new QToolButton(bar);
        keyboard->setObjectName(QStringLiteral("keyboardButton"));
        keyboard->setAutoRaise(true);
        TitleBar::styleBarButton(*keyboard);
        keyboard->setIcon(QIcon::fromTheme(QStringLiteral("input-keyboard")));
        if (keyboard->icon().isNull()) keyboard->setText(QStringLiteral("⌨"));
        keyboard->setAccessibleName(QStringLiteral("화상 키보드"));
        DiagnosticLog* log = context.log;
        connect(keyboard, &QToolButton::clicked, this, [log] { openOnScreenKeyboard(log); });
        bar->addTrailing(keyboard);
    }
    QToolButton* exit = bar->makeSymbolButton(Symbol::close, 24, QStringLiteral("exitButton"));
    exit->setToolTip(QStringLiteral("프로그램 종료"));
    exit->setAccessibleName(exit->toolTip());
    connect(exit, &QToolButton::clicked, this,
            [requestExit = context.requestExit, exitProgram = context.exitProgram] {
                // Without a frame around the screen there is no relay to ask about.
                if (requestExit) {
                    requestExit();
                } else {
                    exitProgram(0);
                }
            });
    bar->addTrailing(exit);
    return bar;
}

QWidget* LoginView::buildForm() {
    auto* page = new QWidget;
    // The logo and the heading above the form are read before it.
    auto* logo = new QLabel(page);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAccessibleName(QStringLiteral("오르보"));
    const QPixmap logoImage(QStringLiteral(":/assets/images/orvo.png"));
    logo->setPixmap(
        logoImage.scaledToWidth(qMin(logoImage.width(), 240), Qt::SmoothTransformation));
    auto* heading = new QLabel(QStringLiteral("시작하기"), page);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(28);
    headingFont.setBold(true);
    heading->setFont(headingFont);

    auto* form = new QWidget(page);
    form->setFixedWidth(kFormWidth);
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(6);

    auto* idLabel = new QLabel(QStringLiteral("아이디"), form);
    idField_ = new QLineEdit(form);
    idField_->setObjectName(QStringLiteral("loginIdField"));
    idField_->setAccessibleName(idLabel->text());
    idLabel->setBuddy(idField_);
    idError_ = errorLabel(QStringLiteral("loginIdError"), form);

    auto* passwordLabel = new QLabel(QStringLiteral("암호"), form);
    passwordField_ = new QLineEdit(form);
    passwordField_->setObjectName(QStringLiteral("loginPasswordField"));
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordField_->setAccessibleName(passwordLabel->text());
    passwordLabel->setBuddy(passwordField_);
    passwordError_ = errorLabel(QStringLiteral("loginPasswordError"), form);

    signInButton_ = new QPushButton(QStringLiteral("로그인"), form);
    signInButton_->setObjectName(QStringLiteral("signInButton"));
    signInButton_->setMinimumHeight(44);
    connect(signInButton_, &QPushButton::clicked, this, &LoginView::validateAndSave);
    // Enter in either field signs in as the button does.
    connect(idField_, &QLineEdit::returnPressed, this, &LoginView::validateAndSave);
    connect(passwordField_, &QLineEdit::returnPressed, this, &LoginView::validateAndSave);
    connect(idField_, &QLineEdit::textChanged, &flow_, &SignInFlow::setLoginId);
    connect(passwordField_, &QLineEdit::textChanged, &flow_, &SignInFlow::setPassword);
    auto* progress = new BusyIndicator(form);
    progress->setObjectName(QStringLiteral("signInProgress"));
    progress->setAccessibleName(QStringLiteral("로그인 중"));
    // The indicator takes the button's place, so the button cannot be pressed twice.
    signInSlot_ = new QStackedWidget(form);
    signInSlot_->addWidget(signInButton_);
    signInSlot_->addWidget(progress);
    signInSlot_->setFixedHeight(48);

    auto* autoLoginRow = new QHBoxLayout;
    autoLoginSwitch_ = new ToggleSwitch(form);
    autoLoginSwitch_->setObjectName(QStringLiteral("autoLoginSwitch"));
    auto* autoLoginLabel = new QLabel(QStringLiteral("자동 로그인"), form);
    autoLoginSwitch_->setAccessibleName(autoLoginLabel->text());
    autoLoginLabel->setBuddy(autoLoginSwitch_);
    connect(autoLoginSwitch_, &ToggleSwitch::toggled, &flow_, &SignInFlow::setAutoLogin);
    autoLoginRow->addWidget(autoLoginSwitch_);
    autoLoginRow->addWidget(autoLoginLabel);
    autoLoginRow->addStretch(1);

    fields->addWidget(idLabel);
    fields->addWidget(idField_);
    fields->addWidget(idError_);
    fields->addSpacing(12);
    fields->addWidget(passwordLabel);
    fields->addWidget(passwordField_);
    fields->addWidget(passwordError_);
    fields->addSpacing(20);
    fields->addWidget(signInSlot_);
    fields->addSpacing(8);
    fields->addLayout(autoLoginRow);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(form, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void LoginView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    flow_.initData();
}

void LoginView::showForm() {
    const SignInFlow::Form& form = flow_.form();
    if (idField_->text() != form.loginId) idField_->setText(form.loginId);
    if (passwordField_->text() != form.password) passwordField_->setText(form.password);
    autoLoginSwitch_->setChecked(form.autoLogin);
}

void LoginView::showState() {
    signInSlot_->setCurrentIndex(flow_.busy() ? 1 : 0);
    const auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    show(idError_, flow_.idMessage());
    show(passwordError_, flow_.passwordMessage());
}

}  // namespace orvo
