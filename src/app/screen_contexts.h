#pragma once

#include "view/login/login_context.h"
#include "view/setting/setting_view.h"

namespace orvo {

struct AppServices;

// What the sign-in and settings screens get from the frame: its preferences, log and routes,
// the relay and its registry, the message boxes, the device id and the application support
// directory.
LoginContext loginContextFor(AppServices& services);
SettingContext settingContextFor(AppServices& services);

}  // namespace orvo
