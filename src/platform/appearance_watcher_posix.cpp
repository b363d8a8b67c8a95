#include "platform/appearance_watcher.h"
#include "platform/portal_settings_posix.h"

namespace orvo {

void AppearanceWatcher::watchPlatformNotices() {
    connect(new PortalColorScheme(this), &PortalColorScheme::changed, this,
            &AppearanceWatcher::follow);
}

}  // namespace orvo
