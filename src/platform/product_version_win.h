#pragma once

#include <string>

namespace orvo {

// The "ProductVersion" text of a program file's version resource, in UTF-8; empty when the
// file has none or cannot be read.
std::string productVersionOfFile(const std::wstring& path);
// The same of the running program's own file.
std::string productVersionOfProgramFile();

}  // namespace orvo
