#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace orvo {

// Keeps the computer from going to sleep on idle while it is taken; the display may still turn
// off. Taken and released on the event loop's thread.
class PowerRequest {
  public:
    virtual ~PowerRequest() = default;
    virtual void take() = 0;
    virtual void release() = 0;
};

// Why the system could not be asked or refused; it may come later, on the event loop.
using PowerRequestFailed = std::function<void(const QString& reason)>;

// The console's request. Windows: the event loop thread's execution state; Linux: an idle and
// sleep inhibitor of logind on the system bus, where there is one.
std::unique_ptr<PowerRequest> consolePowerRequest(PowerRequestFailed failed);
// The headless relay's request: the same on Windows; none (nullptr) on Linux, where the
// headless relay is the system's service and whether the machine sleeps is its administrator's
// setting, not a session's.
std::unique_ptr<PowerRequest> headlessPowerRequest(PowerRequestFailed failed);

}  // namespace orvo
