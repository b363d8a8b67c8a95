#pragma once

#include <QtGlobal>
#include <string_view>

namespace orvo {

// Sends what a connected socket takes right now, without blocking, straight to its descriptor.
// Returns the number of bytes sent: 0 when the socket takes nothing now or has failed (its owner
// then queues the bytes and meets the failure itself).
qint64 sendNow(qintptr descriptor, std::string_view bytes);

}  // namespace orvo
