#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "net/server_limits.h"

namespace orvo {

// The bounds of the output that waits for peers, and what a connection over them is told in
// the line that cuts it off.
class OutputBudget {
  public:
    explicit OutputBudget(const OutputLimits& limits) : limits_(limits) {}

    // A connection whose own output waits beyond the low bound is not read or handled further:
    // a terminal that does not read its replies is held back by TCP, never cut for them.
    bool holdsBackInput(std::size_t unsent) const { return unsent >= limits_.readPauseOutput; }
    // Output that other terminals' traffic put on a connection and its peer did not take.
    std::optional<std::string> connectionOverLimit(std::size_t unsent) const;
    bool overallOverBudget(std::size_t unsentOfAll) const {
        return unsentOfAll > limits_.unsentBudget;
    }
    std::string overallOverBudgetReason(std::size_t unsentOfAll, std::size_t ofAddress,
                                        std::size_t ofConnection) const;

  private:
    OutputLimits limits_;
};

}  // namespace orvo
