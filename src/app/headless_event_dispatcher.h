#pragma once

namespace orvo {

// Gives the headless program the event loop best suited to many idle sockets where the system
// has one (epoll on Linux); elsewhere Qt's own stays. Call before the application object exists.
void useHeadlessEventDispatcher();

}  // namespace orvo
