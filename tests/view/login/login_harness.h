#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

#include "log/diagnostic_log.h"
#include "platform/preferences.h"
#include "view/login/login_view.h"
#include "view/login/toggle_switch.h"

// One sign-in screen with its own preferences, diagnostic log and recorded effects: home
// screen openings, program exits, alerts and questions.
class LoginHarness {
    std::FILE* logFile_ = std::tmpfile();

  public:
    struct Alert {
        QString title;
        QString content;
    };

    LoginHarness(const QString& preferencesFile, const QString& accountUrl,
                 orvo::HostPlatform platform = orvo::HostPlatform::Other,
                 const QString& appSupportPath = QString())
        : preferences(preferencesFile), log(logFile_) {
        context.accountUrlOverride = accountUrl;
        context.platform = platform;
        context.appSupportPath = appSupportPath;
        context.preferences = &preferences;
        context.log = &log;
        context.localDeviceId = QStringLiteral("W1234567890abcdefghij");
        context.openHome = [this] { ++homeOpened; };
        context.exitProgram = [this](int code) { exitCodes << code; };
        context.showMessageBox = [this](QWidget*, const QString& title, const QString& content,
                                        std::function<void()> closed) {
            alerts << Alert{title, content};
            if (holdAlerts) {
                closeAlert = std::move(closed);
            } else {
                closed();
            }
        };
        context.askMessageBox = [this](const QString& message, const QString& caption) {
            questions << Alert{caption, message};
            return answer;
        };
    }
    ~LoginHarness() { std::fclose(logFile_); }

    // Builds and shows the screen, which runs its first-display step.
    orvo::LoginView& show() {
        view = std::make_unique<orvo::LoginView>(context);
        view->resize(1280, 800);
        view->show();
        return *view;
    }

    QLineEdit* idField() const { return find<QLineEdit>("loginIdField"); }
    QLineEdit* passwordField() const { return find<QLineEdit>("loginPasswordField"); }
    QLabel* idError() const { return find<QLabel>("loginIdError"); }
    QLabel* passwordError() const { return find<QLabel>("loginPasswordError"); }
    QPushButton* signInButton() const { return find<QPushButton>("signInButton"); }
    QWidget* progress() const { return find<QWidget>("signInProgress"); }
    orvo::ToggleSwitch* autoLoginSwitch() const {
        return find<orvo::ToggleSwitch>("autoLoginSwitch");
    }

    // Types the account and presses "로그인".
    void signIn(const QString& id, const QString& password) {
        idField()->setText(id);
        passwordField()->setText(password);
        QTest::mouseClick(signInButton(), Qt::LeftButton);
    }

    // Whether the sign-in has come to rest (home opened, program ended or form back).
    bool settled() const { return homeOpened > 0 || !exitCodes.isEmpty() || !view->busy(); }

    QString logText() {
        log.flush();
        std::fflush(logFile_);
        std::rewind(logFile_);
        QByteArray text;
        char chunk[4096];
        while (const std::size_t read = std::fread(chunk, 1, sizeof chunk, logFile_)) {
            text.append(chunk, static_cast<qsizetype>(read));
        }
        std::fseek(logFile_, 0, SEEK_END);
        return QString::fromUtf8(text);
    }

    // The log without the warning that every sign-in over plain http writes.
    QString logTextBesidesHttpWarning() {
        QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.contains(kHttpWarning); });
        return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    static constexpr auto kHttpWarning = u"경고: 계정 서비스가 http 주소입니다";

    orvo::Preferences preferences;
    orvo::DiagnosticLog log;
    orvo::LoginContext context;
    std::unique_ptr<orvo::LoginView> view;
    int homeOpened = 0;
    QList<int> exitCodes;
    QList<Alert> alerts;
    bool holdAlerts = false;
    std::function<void()> closeAlert;
    QList<Alert> questions;  // caption, message
    int answer = 7;

  private:
    template <typename T>
    T* find(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
};
