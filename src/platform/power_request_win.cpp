#include <windows.h>

#include <utility>

#include "platform/power_request.h"

namespace orvo {

namespace {

// The execution state belongs to the thread that sets it, so both calls come from the event
// loop's thread. ES_SYSTEM_REQUIRED without ES_DISPLAY_REQUIRED: the screen may still go dark.
class ExecutionStateRequest final : public PowerRequest {
  public:
    explicit ExecutionStateRequest(PowerRequestFailed failed) : failed_(std::move(failed)) {}

    void take() override { set(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }
    void release() override { set(ES_CONTINUOUS); }

  private:
    void set(EXECUTION_STATE state) {
        // It returns the previous state, or NULL when it failed.
        if (SetThreadExecutionState(state) == 0)
            failed_(QStringLiteral("SetThreadExecutionState(0x%1) 실패").arg(state, 0, 16));
    }

    PowerRequestFailed failed_;
};

}  // namespace

std::unique_ptr<PowerRequest> consolePowerRequest(PowerRequestFailed failed) {
    return std::make_unique<ExecutionStateRequest>(std::move(failed));
}

std::unique_ptr<PowerRequest> headlessPowerRequest(PowerRequestFailed failed) {
    return std::make_unique<ExecutionStateRequest>(std::move(failed));
}

}  // namespace orvo
