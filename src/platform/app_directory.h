#pragma once

#include <QString>

namespace orvo {

// Finds (and creates, when missing) the per-user application support directory and keeps its
// path as appSupportPath() for the life of the process. Returns the path.
QString initDirectory();
QString appSupportPath();

}  // namespace orvo
