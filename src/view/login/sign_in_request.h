#pragma once

#include <QByteArray>
#include <QString>

#include "platform/host_platform.h"
#include "platform/version_info.h"

namespace orvo {

// The body of the sign-in request: compact JSON with the members "id", "pw", "ver",
// "product_code", "device_id" and "os", in this order.
QByteArray signInBody(const QString& loginId, const QString& loginPassword,
                      const VersionInfo& version, HostPlatform platform, const QString& deviceId);

}  // namespace orvo
