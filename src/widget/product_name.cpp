#include "widget/product_name.h"

#include "server/product_codes.h"

namespace orvo {

QString productDisplayName(std::string_view productCode) {
    const std::string_view name = getProductName(productCode);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace orvo
