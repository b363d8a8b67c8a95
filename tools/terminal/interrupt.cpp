#include "terminal/interrupt.h"

#include <csignal>

namespace orvo::terminal {
namespace {

volatile std::sig_atomic_t requested = 0;

void onInterrupt(int) {
    requested = 1;
}

}  // namespace

void installInterruptHandler() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interruptRequested() {
    return requested != 0;
}

}  // namespace orvo::terminal
