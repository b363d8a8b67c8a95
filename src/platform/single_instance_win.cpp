#include <windows.h>

#include <QThread>
#include <string>

#include "platform/single_instance.h"

namespace orvo {
namespace {

// The first console may hold the mutex a moment before its pipe is there.
constexpr int kShowAttempts = 10;
constexpr int kShowRetryMs = 100;

}  // namespace

QString SingleInstance::defaultName() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    // Every session of the computer sees the same pipe names: the session's number keeps the
    // consoles of a user signed in twice (at the desk and remotely) apart.
    return QStringLiteral("orvo-server-console-%1-%2")
        .arg(session)
        .arg(qEnvironmentVariable("USERNAME"));
}

SingleInstance::~SingleInstance() {
    if (sessionMutex_ != nullptr) CloseHandle(sessionMutex_);
}

bool SingleInstance::claim() {
    // The Local\ namespace is the session's own.
    const std::wstring mutexName = (QStringLiteral("Local\\") + name_).toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    const DWORD created = GetLastError();
    // A mutex made by an elevated console cannot be opened, yet it is there all the same.
    const bool another = (mutex != nullptr && created == ERROR_ALREADY_EXISTS) ||
                         (mutex == nullptr && created == ERROR_ACCESS_DENIED);
    if (!another) {
        sessionMutex_ = mutex;
        server_.listen(name_);
        return true;
    }
    if (mutex != nullptr) CloseHandle(mutex);
    // Windows lets a process take the foreground only when the foreground process allows it;
    // this start is the foreground process (the operator just started it).
    AllowSetForegroundWindow(ASFW_ANY);
    for (int attempt = 0; attempt < kShowAttempts && !askRunningInstanceToShow(); ++attempt)
        QThread::msleep(kShowRetryMs);
    return false;
}

}  // namespace orvo
