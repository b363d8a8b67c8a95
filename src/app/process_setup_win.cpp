#include "app/process_setup.h"

namespace orvo {

// Windows has no SIGPIPE, and its heap returns large blocks when they are freed.
void prepareProcessForRelay() {}

}  // namespace orvo
