// Stands in for the system's netsh.exe and icacls.exe in the installer test's Wine prefix, where
// Wine's own netsh accepts every "advfirewall" command without doing anything and its icacls is a
// dummy. Appends its command line, as UTF-8, to the file named by ORVO_NETSH_RECORD and succeeds.
#include <windows.h>

int main() {
    wchar_t record[MAX_PATH];
    if (GetEnvironmentVariableW(L"ORVO_NETSH_RECORD", record, MAX_PATH) == 0) return 1;
    const wchar_t* commandLine = GetCommandLineW();
    char line[8192];
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, line, sizeof line - 1, nullptr, nullptr);
    if (length <= 0) return 1;
    line[length - 1] = '\n';
    const HANDLE file = CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 1;
}
