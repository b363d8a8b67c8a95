#include "platform/platform_switch.h"

#include <QSystemTrayIcon>

namespace orvo {
namespace {

std::optional<bool> trayOverride;

}  // namespace

bool usesSystemTray() {
    if (trayOverride) return *trayOverride;
#ifdef _WIN32
    return true;
#else
    return QSystemTrayIcon::isSystemTrayAvailable();
#endif
}

void setSystemTrayOverride(std::optional<bool> useTray) {
    trayOverride = useTray;
}

}  // namespace orvo
