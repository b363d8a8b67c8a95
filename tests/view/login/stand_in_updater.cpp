// Stands in for the updater program: writes its arguments in UTF-8, one per line, to
// "arguments.txt" beside itself and ends.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>
#endif

namespace {

// The arguments after the program's path, in UTF-8. On Windows they are read as UTF-16 (the
// main() arguments are in the ANSI code page, which cannot hold Korean everywhere).
std::vector<std::string> arguments(int argc, char* argv[]) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 0 ? size - 1 : 0, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
        result.push_back(text);
    }
    LocalFree(wide);
    return result;
#else
    return {argv + 1, argv + argc};
#endif
}

std::filesystem::path programDirectory(char* argv[]) {
#ifdef _WIN32
    (void)argv;
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
#else
    return std::filesystem::path(argv[0]).parent_path();
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::filesystem::path directory = programDirectory(argv);
    const std::filesystem::path partial = directory / "arguments.partial";
    {
        std::ofstream out(partial, std::ios::binary);
        for (const std::string& argument : arguments(argc, argv)) out << argument << '\n';
    }
    // Renamed when complete, so the test never reads half a file.
    std::filesystem::rename(partial, directory / "arguments.txt");
    return 0;
}
