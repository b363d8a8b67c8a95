#include "target_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "socket_io.h"

namespace orvo::bench {
namespace {

std::uint16_t unusedPort() {
    const int probe = listenOnLoopback(0);
    const std::uint16_t port = localPort(probe);
    ::close(probe);
    return port;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Discarded, not switched off: the relay still writes every line.
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
}

bool exited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

std::unique_ptr<TargetProcess> TargetProcess::start(
    const std::string& program,
    const std::function<std::vector<std::string>(std::uint16_t)>& argumentsFor,
    std::chrono::milliseconds startTime) {
    // The probed port may be taken by someone else before the relay binds it: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint16_t port = unusedPort();
        const pid_t pid = spawn(program, argumentsFor(port));
        if (pid < 0) return nullptr;
        const auto deadline = std::chrono::steady_clock::now() + startTime;
        while (std::chrono::steady_clock::now() < deadline) {
            if (exited(pid)) break;
            const int probe = connectToLoopback(port);
            if (probe >= 0) {
                ::close(probe);
                return std::unique_ptr<TargetProcess>(new TargetProcess(pid, port));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return nullptr;
}

bool TargetProcess::stop(std::chrono::milliseconds patience) {
    if (!running_) return true;
    running_ = false;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (exited(pid_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    return false;
}

std::uint64_t TargetProcess::residentBytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

double TargetProcess::cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace orvo::bench
