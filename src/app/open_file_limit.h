#pragma once

namespace orvo {

// Raises the process's limit of open files to its hard limit, so that thousands of terminals
// can be connected at once.
void raiseOpenFileLimit();

}  // namespace orvo
