#include <windows.h>
// windows.h first: dpapi.h relies on its types.
#include <dpapi.h>

#include "platform/dpapi_win.h"

namespace orvo {
namespace {

DATA_BLOB blobOf(std::string_view bytes) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

std::string takeBlob(DATA_BLOB& blob) {
    std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}

}  // namespace

std::optional<std::string> protectForCurrentUser(std::string_view clear) {
    DATA_BLOB input = blobOf(clear);
    DATA_BLOB output{};
    if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &output)) {
        return std::nullopt;
    }
    return takeBlob(output);
}

std::optional<std::string> unprotectForCurrentUser(std::string_view sealed) {
    DATA_BLOB input = blobOf(sealed);
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &output)) {
        return std::nullopt;
    }
    return takeBlob(output);
}

}  // namespace orvo
