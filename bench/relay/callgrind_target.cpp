/*
 * Runs a relay as valgrind's callgrind tool and reads back how many instructions were counted.
 * start() launches it with counting off, instrument() toggles counting from outside through a
 * second command, and stopAndCount() ends the process and takes the total from the profile. That
 * order matters, because the total is read from a file that is complete only after the process has
 * ended.
 */
#include "callgrind_target.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace orvo::bench {
namespace {

// Qt's start-up under valgrind, on a machine that other builds keep busy.
constexpr auto kStartTime = std::chrono::minutes(2);
// The profile is written as the relay ends.
constexpr auto kStopTime = std::chrono::minutes(2);

// Waits for the command to end; true only for a normal exit with status 0. A command that cannot
// be executed leaves the child with status 127 and so gives false too.
bool runQuietly(const std::vector<std::string>& command) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::unique_ptr<CallgrindTarget> CallgrindTarget::start(
    const std::string& program,
    const std::function<std::vector<std::string>(std::uint16_t)>& argumentsFor,
    const std::string& outFile) {
    // A profile left by an earlier run would otherwise be read as this one's if no new one were
    // written.
    std::remove(outFile.c_str());
    const auto underCallgrind = [&](std::uint16_t port) {
        std::vector<std::string> command{"--tool=callgrind", "--instr-atstart=no",
                                         "--callgrind-out-file=" + outFile,
                                         "--log-file=" + outFile + ".log", program};
        // The words after the program's path are the relay's own arguments; valgrind's must come
        // before it.
        for (std::string& argument : argumentsFor(port)) command.push_back(std::move(argument));
        return command;
    };
    auto process = TargetProcess::start("valgrind", underCallgrind, kStartTime);
    if (!process) return nullptr;
    return std::unique_ptr<CallgrindTarget>(new CallgrindTarget(std::move(process), outFile));
}

bool CallgrindTarget::instrument(bool on) {
    return runQuietly(
        {"callgrind_control", "-i", on ? "on" : "off", std::to_string(process_->pid())});
}

std::optional<std::uint64_t> CallgrindTarget::stopAndCount() {
    process_->stop(kStopTime);
    std::ifstream profile(outFile_);
    std::string line;
    // The number follows the seven characters of "totals:"; stoull skips the blank before it. A
    // file that could not be opened ends the loop at once and gives nullopt.
    while (std::getline(profile, line)) {
        // "summary:" counts from the start, when the instrumentation was off.
        if (line.starts_with("totals:")) return std::stoull(line.substr(7));
    }
    return std::nullopt;
}

}  // namespace orvo::bench
