#pragma once

namespace orvo {

// Tells the service manager how the headless relay is doing: ready once the port is bound,
// stopping when it shuts down. Does nothing where no service manager listens (or, on systems
// without systemd, at all).
void notifyServiceReady();
void notifyServiceStopping();

}  // namespace orvo
