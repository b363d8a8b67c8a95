#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvo {

// DPAPI with the current user's key: protects and unprotects bytes. Nothing on failure.
std::optional<std::string> protectForCurrentUser(std::string_view clear);
std::optional<std::string> unprotectForCurrentUser(std::string_view sealed);

}  // namespace orvo
