#pragma once

#include <string>
#include <string_view>

namespace orvo {

// A fresh 16-character message id over A-Z, a-z, 0-9, "_" and "-", drawn uniformly from the
// operating system's secure generator.
std::string generateMessageId();

// Draws `length` characters uniformly from `alphabet` (at most 256 characters) with the secure
// generator; also used for the installation's device id.
std::string secureRandomText(std::string_view alphabet, std::size_t length);

}  // namespace orvo
