// Stands in for the updater program: writes its arguments, one per line, to "arguments.txt"
// beside itself and ends.
#include <filesystem>
#include <fstream>

int main(int argc, char* argv[]) {
    const std::filesystem::path directory = std::filesystem::path(argv[0]).parent_path();
    const std::filesystem::path partial = directory / "arguments.partial";
    {
        std::ofstream out(partial, std::ios::binary);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    // Renamed when complete, so the test never reads half a file.
    std::filesystem::rename(partial, directory / "arguments.txt");
    return 0;
}
