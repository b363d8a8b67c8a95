#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include "log/diagnostic_log.h"
#include "platform/host_platform.h"
#include "platform/preferences.h"
#include "platform/process_start.h"
#include "view/login/account_client.h"

class QWidget;

namespace orvo {

// What the sign-in screen needs from the program around it.
struct LoginContext {
    Preferences* preferences = nullptr;
    DiagnosticLog* log = nullptr;
    // The account service's base URL from the command line; when empty the preference
    // "account_base_url" is used.
    QString accountUrlOverride;
    QString localDeviceId;
    QString appSupportPath;
    HostPlatform platform = runningPlatform();
    std::chrono::milliseconds replyTimeout = AccountClient::kReplyTimeout;
    // While the account service cannot be reached (a network that comes up late at boot), the
    // automatic sign-in tries again: first after this pause, each later pause twice the last,
    // up to the longest.
    std::chrono::milliseconds firstRetryPause{2'000};
    std::chrono::milliseconds longestRetryPause{60'000};

    // Replaces the whole screen stack by the home screen.
    std::function<void()> openHome;
    // Ends the program with the exit code (the update hand-off).
    std::function<void(int exitCode)> exitProgram;
    // The exit button: ends the program, asking first while the relay serves.
    std::function<void()> requestExit;
    // The in-app alert over `context`; `closed` runs once the operator has closed it.
    std::function<void(QWidget* context, const QString& title, const QString& content,
                       std::function<void()> closed)>
        showMessageBox;
    // The native Yes/No question (Windows); returns 6 for Yes, 7 for No.
    std::function<int(const QString& message, const QString& caption)> askMessageBox;
    std::function<bool(const QString& program, const QStringList& arguments, QString* error)>
        startProcess = startDetachedProcess;
};

}  // namespace orvo
