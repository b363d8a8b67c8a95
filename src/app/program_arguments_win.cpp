#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include "app/program_arguments.h"

namespace orvo {

QStringList programArguments(int argc, char* argv[]) {
    QStringList arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr) {
        // Only when out of memory: the lossy form still starts the program the way it was asked.
        for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        return arguments;
    }
    for (int i = 0; i < count; ++i) arguments << QString::fromWCharArray(split[i]);
    LocalFree(split);
    return arguments;
}

}  // namespace orvo
