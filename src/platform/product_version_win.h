#pragma once

#include <string>

namespace orvo {

// The "ProductVersion" text of the running program file's version resource, in UTF-8; empty
// when the file has none.
std::string productVersionOfProgramFile();

}  // namespace orvo
