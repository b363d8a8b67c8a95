#pragma once

#include <QTimer>

namespace orvo {

// While it lives, tells a service manager that watches this process (systemd's WatchdogSec=)
// that the event loop still runs, at half the interval the manager gives; a loop that hangs
// longer than the interval is then killed and restarted by the manager. The pings come from the
// event loop itself, so that no other thread can keep a hung relay looking alive. Does nothing
// where no manager watches this process.
class ServiceWatchdog {
  public:
    ServiceWatchdog();

  private:
    QTimer pings_;
};

}  // namespace orvo
