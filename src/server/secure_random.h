#pragma once

#include <cstddef>
#include <span>

namespace orvo {

// Fills the bytes from the operating system's cryptographically secure generator.
void fillSecureRandom(std::span<unsigned char> bytes);

}  // namespace orvo
