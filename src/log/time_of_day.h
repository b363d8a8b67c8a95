#pragma once

#include <string>

namespace orvo {

// The local time of day as the diagnostic log prefixes its lines: "HH:MM:SS.mmm ".
std::string timeOfDay();

}  // namespace orvo
