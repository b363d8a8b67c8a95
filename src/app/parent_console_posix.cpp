#include "app/parent_console.h"

namespace orvo {

void writeStandardStreamsAsWritten() {}

void useParentConsole() {}

}  // namespace orvo
