#include <windows.h>

#include "platform/restart_registration.h"
#include "platform/windows_arguments.h"

namespace orvo {

QString registerForRestart(const QStringList& arguments) {
    // The arguments only: the system puts the program's own path in front of them. A crash in
    // the first minute is not restarted (the system's own rule), so a console that fails at
    // every start cannot loop.
    const std::wstring commandLine = windowsCommandLine(arguments).toStdWString();
    const HRESULT result = RegisterApplicationRestart(commandLine.c_str(), 0);
    if (SUCCEEDED(result)) return {};
    return QStringLiteral("0x%1").arg(static_cast<unsigned long>(result), 8, 16, QLatin1Char('0'));
}

}  // namespace orvo
