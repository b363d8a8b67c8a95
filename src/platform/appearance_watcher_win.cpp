#include "platform/appearance_watcher.h"

namespace orvo {

// Windows announces a changed personalisation setting only as the toolkit's theme-change
// event, which the event filter already follows.
void AppearanceWatcher::watchPlatformNotices() {}

}  // namespace orvo
