#include "app/headless_event_dispatcher.h"

namespace orvo {

void useHeadlessEventDispatcher() {}

}  // namespace orvo
