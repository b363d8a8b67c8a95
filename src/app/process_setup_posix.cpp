#include <sys/resource.h>

#include <csignal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/process_setup.h"

namespace orvo {

void prepareProcessForRelay() {
    // Every terminal is a descriptor: take all the system allows this user.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Writes to a closed socket or pipe fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
    // glibc raises its threshold for mapping large blocks after each one is freed, up to 32 MiB,
    // and keeps freed heap memory: after a spike of large frames the process would stay large.
    // A fixed threshold maps every large buffer on its own and unmaps it when it is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

}  // namespace orvo
