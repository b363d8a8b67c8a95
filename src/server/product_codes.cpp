#include "server/product_codes.h"

#include <algorithm>

namespace orvo {

bool isServedProductCode(std::string_view productCode) {
    return std::ranges::find(product::served, productCode) != product::served.end();
}

std::string_view getProductName(std::string_view productCode) {
    if (productCode == product::mainPos) return "메인포스";
    if (productCode == product::orderPos) return "오더포스";
    if (productCode == product::miniPos) return "미니포스";
    if (productCode == product::orderTab) return "오더탭";
    if (productCode == product::orderKiosk) return "키오스크";
    if (productCode == product::orderNumberTab) return "KDS";
    if (productCode == product::orderNumberDisplay) return "DID";
    return "";
}

}  // namespace orvo
