#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>

#include "log/diagnostic_log.h"
#include "platform/preferences.h"
#include "support/captured_log.h"
#include "view/login/login_context.h"

// What a sign-in needs around it, with its effects recorded: its own preferences and diagnostic
// log, home screen openings, program exits, alerts and questions. The form's harness
// (login_harness.h) and the flow's (sign_in_flow_harness.h) build on it.
class SignInEffects {
    // Before the log, which writes what it holds as it ends.
    orvo::test::CapturedLines logLines_;

  public:
    struct Alert {
        QString title;
        QString content;
    };

    SignInEffects(const QString& preferencesFile, const QString& accountUrl,
                  orvo::HostPlatform platform = orvo::HostPlatform::Other,
                  const QString& appSupportPath = QString())
        : preferences(preferencesFile), log(logLines_.file()) {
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
            alert(title, content, std::move(closed));
        };
        context.askMessageBox = [this](const QString& message, const QString& caption) {
            questions << Alert{caption, message};
            return answer;
        };
    }
    SignInEffects(const SignInEffects&) = delete;
    SignInEffects& operator=(const SignInEffects&) = delete;

    // The in-app alert: recorded, and closed at once unless held.
    void alert(const QString& title, const QString& content, std::function<void()> closed) {
        alerts << Alert{title, content};
        if (holdAlerts) {
            closeAlert = std::move(closed);
        } else {
            closed();
        }
    }

    // Automatic tries that follow each other within a tenth of a second.
    void quickenRetries() {
        context.replyTimeout = std::chrono::milliseconds(100);
        context.firstRetryPause = std::chrono::milliseconds(20);
        context.longestRetryPause = std::chrono::milliseconds(80);
    }

    QString logText() {
        log.flush();
        return logLines_.text();
    }

    // The log without the warning that every sign-in over plain http writes.
    QString logTextBesidesHttpWarning() {
        QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.contains(kHttpWarning); });
        return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    static constexpr auto kHttpWarning = u"경고: 계정 서비스가 http 주소입니다";

    // The pauses, in seconds, that the automatic sign-in announced before trying again.
    QStringList retryPauses() {
        static const QRegularExpression announced(
            QStringLiteral("자동 로그인: .* ([0-9.]+)초 후 다시 시도합니다"));
        QStringList pauses;
        for (const QString& line : logText().split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = announced.match(line);
            if (match.hasMatch()) pauses << match.captured(1);
        }
        return pauses;
    }

    orvo::Preferences preferences;
    orvo::DiagnosticLog log;
    orvo::LoginContext context;
    int homeOpened = 0;
    QList<int> exitCodes;
    QList<Alert> alerts;
    bool holdAlerts = false;
    std::function<void()> closeAlert;
    QList<Alert> questions;  // caption, message
    int answer = 7;
};
