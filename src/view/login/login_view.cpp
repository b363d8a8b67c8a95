#include "view/login/login_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/version_info.h"
#include "view/login/address_for_log.h"
#include "view/login/busy_indicator.h"
#include "view/login/sign_in_reply.h"
#include "view/login/sign_in_request.h"
#include "view/login/toggle_switch.h"
#include "view/login/update_handoff.h"
#include "widget/theme.h"
#include "widget/title_bar.h"

#ifdef _WIN32
#include "platform/on_screen_keyboard_win.h"
#endif

namespace orvo {
namespace {

constexpr int kFormWidth = 500;
const QString kAccountError = QStringLiteral("계정정보를 확인하세요.");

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
      context_(std::move(context)),
      client_(context_.replyTimeout),
      nextRetryPause_(context_.firstRetryPause) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &LoginView::signInAutomatically);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildForm());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar());
    layout->addWidget(scroll, 1);
}

QWidget* LoginView::buildTitleBar() {
    auto* bar = new TitleBar(QStringLiteral("오르보"), kTitleLarge, false, this);
    if (context_.platform == HostPlatform::Windows) {
        auto* keyboard = new QToolButton(bar);
        keyboard->setObjectName(QStringLiteral("keyboardButton"));
        keyboard->setAutoRaise(true);
        TitleBar::styleBarButton(*keyboard);
        keyboard->setIcon(QIcon::fromTheme(QStringLiteral("input-keyboard")));
        if (keyboard->icon().isNull()) keyboard->setText(QStringLiteral("⌨"));
#ifdef _WIN32
        connect(keyboard, &QToolButton::clicked, this, [this] {
            if (startOnScreenKeyboard() || context_.log == nullptr) return;
            context_.log->write("화상 키보드(osk.exe)를 시작하지 못했습니다");
            context_.log->flush();
        });
#endif
        bar->addTrailing(keyboard);
    }
    QToolButton* exit = bar->makeSymbolButton(Symbol::close, 24, QStringLiteral("exitButton"));
    exit->setToolTip(QStringLiteral("프로그램 종료"));
    connect(exit, &QToolButton::clicked, this, [this] {
        // Without a frame around the screen there is no relay to ask about.
        if (context_.requestExit) {
            context_.requestExit();
        } else {
            context_.exitProgram(0);
        }
    });
    bar->addTrailing(exit);
    return bar;
}

QWidget* LoginView::buildForm() {
    auto* page = new QWidget;
    auto* form = new QWidget(page);
    form->setFixedWidth(kFormWidth);
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(6);

    auto* idLabel = new QLabel(QStringLiteral("아이디"), form);
    idField_ = new QLineEdit(form);
    idField_->setObjectName(QStringLiteral("loginIdField"));
    idLabel->setBuddy(idField_);
    idError_ = errorLabel(QStringLiteral("loginIdError"), form);

    auto* passwordLabel = new QLabel(QStringLiteral("암호"), form);
    passwordField_ = new QLineEdit(form);
    passwordField_->setObjectName(QStringLiteral("loginPasswordField"));
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(passwordField_);
    passwordError_ = errorLabel(QStringLiteral("loginPasswordError"), form);

    signInButton_ = new QPushButton(QStringLiteral("로그인"), form);
    signInButton_->setObjectName(QStringLiteral("signInButton"));
    signInButton_->setMinimumHeight(44);
    connect(signInButton_, &QPushButton::clicked, this, &LoginView::validateAndSave);
    // Enter in either field signs in as the button does.
    connect(idField_, &QLineEdit::returnPressed, this, &LoginView::validateAndSave);
    connect(passwordField_, &QLineEdit::returnPressed, this, &LoginView::validateAndSave);
    auto* progress = new BusyIndicator(form);
    progress->setObjectName(QStringLiteral("signInProgress"));
    // The indicator takes the button's place, so the button cannot be pressed twice.
    signInSlot_ = new QStackedWidget(form);
    signInSlot_->addWidget(signInButton_);
    signInSlot_->addWidget(progress);
    signInSlot_->setFixedHeight(48);

    auto* autoLoginRow = new QHBoxLayout;
    autoLoginSwitch_ = new ToggleSwitch(form);
    autoLoginSwitch_->setObjectName(QStringLiteral("autoLoginSwitch"));
    autoLoginRow->addWidget(autoLoginSwitch_);
    autoLoginRow->addWidget(new QLabel(QStringLiteral("자동 로그인"), form));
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

    auto* logo = new QLabel(page);
    logo->setObjectName(QStringLiteral("logo"));
    const QPixmap logoImage(QStringLiteral(":/assets/images/orvo.png"));
    logo->setPixmap(
        logoImage.scaledToWidth(qMin(logoImage.width(), 240), Qt::SmoothTransformation));
    auto* heading = new QLabel(QStringLiteral("시작하기"), page);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(28);
    headingFont.setBold(true);
    heading->setFont(headingFont);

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
    if (initialised_) return;
    initialised_ = true;
    initData();
}

void LoginView::initData() {
    Preferences& preferences = *context_.preferences;
    const bool autoLogin = preferences.autoLogin();
    idField_->setText(preferences.userId());
    autoLoginSwitch_->setChecked(autoLogin);
    preferences.setAutoLogin(autoLogin);
    // The secret store may wait for the operator (an unlock prompt): the password and the
    // automatic sign-in follow when it answers, and the relay serves meanwhile.
    QPointer<LoginView> self(this);
    DiagnosticLog* log = context_.log;
    preferences.userPassword([self, log, autoLogin](const QString& password, const QString& error) {
        if (!error.isEmpty()) {
            log->write("저장된 비밀번호를 읽지 못했습니다: " + error.toStdString());
            log->flush();
        } else if (password.isEmpty() && autoLogin) {
            log->write(
                "자동 로그인: 저장된 비밀번호가 없습니다 (저장되지 않았거나 키링 잠금 "
                "해제가 취소되었습니다)");
            log->flush();
        }
        if (!self) return;
        // What the operator typed meanwhile stays.
        if (self->passwordField_->text().isEmpty()) self->passwordField_->setText(password);
        if (autoLogin) self->signInAutomatically();
    });
}

QString LoginView::accountBaseUrl() const {
    if (!context_.accountUrlOverride.isEmpty()) return context_.accountUrlOverride;
    return context_.preferences->accountBaseUrl();
}

void LoginView::validateAndSave() {
    if (busy_) return;
    retryTimer_.stop();
    automatic_ = false;
    signIn();
}

void LoginView::signInAutomatically() {
    if (busy_) return;
    automatic_ = true;
    signIn();
}

void LoginView::retryAutomaticSignInLater() {
    const std::chrono::milliseconds pause = nextRetryPause_;
    nextRetryPause_ = std::min(nextRetryPause_ * 2, context_.longestRetryPause);
    context_.log->write("자동 로그인: 계정 서비스에 연결하지 못해 " +
                        QString::number(pause.count() / 1000.0).toStdString() +
                        "초 후 다시 시도합니다");
    context_.log->flush();
    retryTimer_.start(pause);
}

void LoginView::signIn() {
    idCheck_ = idField_->text().isEmpty() ? QStringLiteral("아이디는 반드시 입력하셔야 합니다.")
                                          : QString();
    passwordCheck_ = passwordField_->text().isEmpty()
                         ? QStringLiteral("암호는 반드시 입력해야 합니다.")
                         : QString();
    showFieldErrors();
    if (!idCheck_.isEmpty() || !passwordCheck_.isEmpty()) return;

    loginId_ = idField_->text();
    loginPassword_ = passwordField_->text();
    setBusy(true);

    const QString baseUrl = accountBaseUrl();
    if (baseUrl.isEmpty()) {
        failSignIn(
            QStringLiteral("계정 서비스 주소가 설정되지 않았습니다: 설정 \"account_base_url\" 또는 "
                           "--account-url 이 필요합니다"));
        return;
    }
    if (QUrl(baseUrl).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        // Stores may run their account service without TLS: allowed, but never silently.
        context_.log->write(
            "경고: 계정 서비스가 http 주소입니다. 비밀번호가 암호화되지 않은 채 "
            "네트워크로 전송됩니다: " +
            addressForLog(baseUrl).toStdString());
        context_.log->flush();
    }
    const QByteArray body = signInBody(loginId_, loginPassword_, programVersionInfo(),
                                       context_.platform, context_.localDeviceId);
    client_.postSignIn(baseUrl, body, [this](const AccountReply& reply) { onReply(reply); });
}

void LoginView::onReply(const AccountReply& reply) {
    if (reply.status == 0) {
        failSignIn(reply.error);
        // Only a service that could not be reached is tried again: any answer, a refusal
        // included, ends the automatic tries.
        if (automatic_ && reply.unreachable) retryAutomaticSignInLater();
        return;
    }
    if (reply.status >= 201 && reply.status <= 299) {
        // The service refused the account: shown on the form, not logged.
        signInFailed_ = true;
        setBusy(false);
        showFieldErrors();
        return;
    }
    if (reply.status != 200) {
        failSignIn(QStringLiteral("계정 서비스가 HTTP %1 로 응답했습니다").arg(reply.status));
        return;
    }
    if (context_.preferences->userId() != loginId_) {
        QPointer<LoginView> self(this);
        const QByteArray body = reply.body;
        context_.showMessageBox(
            this, QStringLiteral("오르보"),
            QStringLiteral("새로운 계정으로 로그인합니다. 이전 계정에서 사용하던 데이터를 "
                           "초기화합니다."),
            [self, body] {
                if (self) self->continueAccepted(body);
            });
        return;
    }
    continueAccepted(reply.body);
}

void LoginView::continueAccepted(const QByteArray& body) {
    // Stored before the body is read, so they stand even when the body turns out unusable.
    Preferences& preferences = *context_.preferences;
    preferences.setUserId(loginId_);
    const bool autoLogin = autoLoginSwitch_->isChecked();
    preferences.setAutoLogin(autoLogin);
    if (autoLogin) {
        // Stored in the background; should it fail, the next start must not try an automatic
        // sign-in without a password.
        DiagnosticLog* log = context_.log;
        Preferences* store = &preferences;
        preferences.setUserPassword(loginPassword_, [log, store](bool stored, const QString& why) {
            if (stored) return;
            store->setAutoLogin(false);
            log->write("비밀번호를 저장하지 못해 자동 로그인을 끕니다: " + why.toStdString());
            log->flush();
        });
    }

    QString error;
    const std::optional<QJsonObject> data = acceptedSignInData(body, &error);
    if (!data) {
        failSignIn(error);
        return;
    }
    const UpdateHandOff handOff{context_.platform, context_.appSupportPath, context_.askMessageBox,
                                context_.startProcess, context_.log};
    switch (handOffUpdate(*data, handOff, &error)) {
        case HandOffOutcome::OpenHome:
            context_.log->flush();
            // busy stays on: the home screen takes this screen down.
            context_.openHome();
            return;
        case HandOffOutcome::ProgramEnds:
            context_.exitProgram(0);
            return;
        case HandOffOutcome::Failed:
            failSignIn(error);
            return;
    }
}

void LoginView::failSignIn(const QString& reason) {
    context_.log->write("로그인 실패: " + withoutUserInfo(reason).toStdString());
    context_.log->flush();
    signInFailed_ = true;
    setBusy(false);
    showFieldErrors();
}

void LoginView::setBusy(bool busy) {
    busy_ = busy;
    signInSlot_->setCurrentIndex(busy ? 1 : 0);
}

void LoginView::showFieldErrors() {
    const auto show = [this](QLabel* label, const QString& check) {
        const QString text = !check.isEmpty() ? check : signInFailed_ ? kAccountError : QString();
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    show(idError_, idCheck_);
    show(passwordError_, passwordCheck_);
}

}  // namespace orvo
