#pragma once

#include <QString>
#include <string_view>

namespace orvo {

// The display name of a product code as the screens show it ("오더탭"); empty for a code that is
// not served.
QString productDisplayName(std::string_view productCode);

}  // namespace orvo
