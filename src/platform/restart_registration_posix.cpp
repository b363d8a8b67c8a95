#include "platform/restart_registration.h"

namespace orvo {

// A service manager or the desktop session restarts programs here, not the program itself.
QString registerForRestart(const QStringList&) {
    return {};
}

}  // namespace orvo
