#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "app/parent_console.h"

namespace orvo {
namespace {

bool isUsable(DWORD standardHandle) {
    const HANDLE handle = GetStdHandle(standardHandle);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void writeStandardStreamsAsWritten() {
    // Text mode would make "\n" into "\r\n" in files and pipes.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void useParentConsole() {
    const bool outputRedirected = isUsable(STD_OUTPUT_HANDLE);
    const bool errorRedirected = isUsable(STD_ERROR_HANDLE);
    if (outputRedirected && errorRedirected) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // The diagnostic lines are UTF-8 (Korean text).
    SetConsoleOutputCP(CP_UTF8);
    if (!outputRedirected) std::freopen("CONOUT$", "w", stdout);
    if (!errorRedirected) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace orvo
