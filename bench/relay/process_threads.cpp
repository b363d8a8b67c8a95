#include "process_threads.h"

#include <sys/syscall.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvo::bench {
namespace {

// The thread's state letter in its stat line ('S' sleeping, 'R' runnable, 'T' stopped).
char stateOf(const std::filesystem::path& task) {
    std::ifstream stat(task / "stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // The state follows the command name, which is in parentheses and may hold spaces.
    const std::size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '?';
}

// Asleep in a call that only an event ends. A thread that was woken is runnable ('R') until it
// runs, so a wake-up that came before this look is never missed.
bool waitsForAnEvent(const std::filesystem::path& task) {
    static constexpr long kWaits[] = {SYS_epoll_wait, SYS_epoll_pwait, SYS_futex,   SYS_poll,
                                      SYS_ppoll,      SYS_select,      SYS_pselect6};
    if (stateOf(task) != 'S') return false;
    std::ifstream syscall(task / "syscall");
    std::string number;
    // "running" while the thread runs; otherwise the number of the call it is in.
    if (!(syscall >> number) || number.front() < '0' || number.front() > '9') return false;
    return std::ranges::find(kWaits, std::stol(number)) != std::end(kWaits);
}

template <class Holds>
bool everyThread(pid_t pid, Holds holds) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // The main thread first: the threads it woke before it went to wait show it afterwards.
    if (!holds(tasks / std::to_string(pid))) return false;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        if (!holds(task.path())) return false;
    }
    return !error;
}

}  // namespace

bool allThreadsWaiting(pid_t pid) {
    return everyThread(pid, waitsForAnEvent);
}

bool allThreadsStopped(pid_t pid) {
    return everyThread(pid, [](const std::filesystem::path& task) { return stateOf(task) == 'T'; });
}

}  // namespace orvo::bench
