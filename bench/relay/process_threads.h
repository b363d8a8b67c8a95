#pragma once

#include <sys/types.h>

namespace orvo::bench {

// What the threads of a process are doing, as /proc shows them.

// True when every thread waits in a call that only an event ends (epoll, futex, poll, select):
// an idle relay between messages. A thread that sleeps for a while, such as a log writer that
// gathers lines, or that waits for valgrind's lock, is busy.
bool allThreadsWaiting(pid_t pid);
// True when every thread has been stopped by a signal.
bool allThreadsStopped(pid_t pid);

}  // namespace orvo::bench
