#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <QDir>
#include <QFileInfo>
#include <string>

#include "platform/process_start.h"
#include "platform/process_start_win.h"
#include "platform/windows_arguments.h"

namespace orvo {
namespace {

// The system error 740 for a program that must run with administrator rights; this tool
// chain's winerror.h does not name it.
constexpr DWORD kElevationRequired = 740;

QString systemError(DWORD code) {
    return qt_error_string(int(code));
}

}  // namespace

bool startThroughShell(const QString& program, const QStringList& arguments, QString* error) {
    const std::wstring file = QDir::toNativeSeparators(program).toStdWString();
    const std::wstring parameters = windowsCommandLine(arguments).toStdWString();
    SHELLEXECUTEINFOW shell{};
    shell.cbSize = sizeof shell;
    // Started before this returns, since the program ends right after; failures are reported
    // here, not in a dialog of the shell's own.
    shell.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    shell.lpVerb = L"runas";
    shell.lpFile = file.c_str();
    shell.lpParameters = parameters.c_str();
    shell.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&shell)) {
        if (error) *error = QStringLiteral("%1: %2").arg(program, systemError(GetLastError()));
        return false;
    }
    return true;
}

bool startDetachedProcess(const QString& program, const QStringList& arguments, QString* error) {
    if (!QFileInfo(program).isFile()) {
        if (error) *error = QStringLiteral("%1 does not exist").arg(program);
        return false;
    }
    const QString nativeProgram = QDir::toNativeSeparators(program);
    const std::wstring application = nativeProgram.toStdWString();
    std::wstring commandLine =
        windowsCommandLine(QStringList{nativeProgram} + arguments).toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &started)) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        return true;
    }
    const DWORD failure = GetLastError();
    // A program whose manifest asks for administrator rights cannot be started directly from
    // an operator's process; the shell lets the system ask for them.
    if (failure == kElevationRequired) return startThroughShell(program, arguments, error);
    if (error) *error = QStringLiteral("%1: %2").arg(program, systemError(failure));
    return false;
}

}  // namespace orvo
