#include "app/parent_console.h"

namespace orvo {

void useParentConsole() {}

}  // namespace orvo
