/*
 * Turns the sign-in input and the platform's version details into one UTF-8 JSON text, with two
 * helpers choosing the members that depend on the platform.
 */
#include "view/login/sign_in_request.h"

#include <nlohmann/json.hpp>

namespace orvo {
namespace {

// Windows reports its version text, Android version and build number; other platforms none.
QString versionMember(const VersionInfo& version, HostPlatform platform) {
    switch (platform) {
        case HostPlatform::Windows:
            return version.version;
        case HostPlatform::Android:
            return version.version + QLatin1Char('.') + version.buildNumber;
        case HostPlatform::Other:
            break;
    }
    return {};
}

const char* osMember(HostPlatform platform) {
    switch (platform) {
        case HostPlatform::Windows:
            return "windows";
        case HostPlatform::Android:
            return "android";
        case HostPlatform::Other:
            break;
    }
    return "";
}

}  // namespace

QByteArray signInBody(const QString& loginId, const QString& loginPassword,
                      const VersionInfo& version, HostPlatform platform, const QString& deviceId) {
    // The ordered type keeps the members as inserted; plain nlohmann::json would sort them by name
    // and put "device_id" first.
    nlohmann::ordered_json body;
    body["id"] = loginId.toStdString();
    body["pw"] = loginPassword.toStdString();
    body["ver"] = versionMember(version, platform).toStdString();
    body["product_code"] = "order_server";
    body["device_id"] = deviceId.toStdString();
    body["os"] = osMember(platform);
    // dump() without an indent writes no line breaks or padding, and the bytes stay UTF-8 because
    // toStdString() encodes that way.
    return QByteArray::fromStdString(body.dump());
}

}  // namespace orvo
