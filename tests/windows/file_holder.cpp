// Holds a file open without letting others write to it, as a program still running from it
// does, until the process is ended. Usage: file_holder.exe FILE
#include <windows.h>

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 2) return 2;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    Sleep(INFINITE);
    return 0;
}
