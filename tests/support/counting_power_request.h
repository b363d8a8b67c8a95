#pragma once

#include <QString>
#include <memory>
#include <utility>

#include "app/awake_while_serving.h"
#include "platform/power_request.h"

namespace orvo::test {

// What the console asked of its power request.
struct PowerRequestCounts {
    int takes = 0;
    int releases = 0;
    // A reason each take reports as the system's refusal; empty: none.
    QString refusal;
};

// Counts instead of asking the system, so that no test keeps the developer's computer awake.
class CountingPowerRequest final : public PowerRequest {
  public:
    CountingPowerRequest(std::shared_ptr<PowerRequestCounts> counts, PowerRequestFailed failed)
        : counts_(std::move(counts)), failed_(std::move(failed)) {}

    void take() override {
        ++counts_->takes;
        if (!counts_->refusal.isEmpty()) failed_(counts_->refusal);
    }
    void release() override { ++counts_->releases; }

  private:
    std::shared_ptr<PowerRequestCounts> counts_;
    PowerRequestFailed failed_;
};

// For MyAppOptions::powerRequest.
inline AwakeWhileServing::MakeRequest countedPowerRequest(
    std::shared_ptr<PowerRequestCounts> counts = std::make_shared<PowerRequestCounts>()) {
    return [counts](PowerRequestFailed failed) {
        return std::make_unique<CountingPowerRequest>(counts, std::move(failed));
    };
}

}  // namespace orvo::test
