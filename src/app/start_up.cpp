#include "app/start_up.h"

#include "platform/app_directory.h"
#include "platform/device_id.h"

namespace orvo {

void runStartUp(QSettings& preferences) {
    initDirectory();
    initDeviceId(preferences);
}

}  // namespace orvo
