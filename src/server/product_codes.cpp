#include "server/product_codes.h"

#include <algorithm>

namespace orvo {
namespace {

constexpr std::size_t positionOf(std::string_view code) {
    return std::size_t(std::ranges::find(product::served, code) - product::served.begin());
}

constexpr std::size_t kMainPos = positionOf(product::mainPos);
constexpr std::size_t kOrderPos = positionOf(product::orderPos);
constexpr std::size_t kMiniPos = positionOf(product::miniPos);
constexpr std::size_t kOrderTab = positionOf(product::orderTab);
constexpr std::size_t kOrderKiosk = positionOf(product::orderKiosk);
constexpr std::size_t kOrderNumberTab = positionOf(product::orderNumberTab);
constexpr std::size_t kOrderNumberDisplay = positionOf(product::orderNumberDisplay);

}  // namespace

bool isServedProductCode(std::string_view productCode) {
    return servedIndexOf(productCode) < product::served.size();
}

std::size_t servedIndexOf(std::string_view productCode) {
    constexpr std::size_t none = product::served.size();
    const auto either = [&](std::size_t index) {
        return productCode == product::served[index] ? index : none;
    };
    // The length tells the codes apart but for two pairs; one letter then decides.
    switch (productCode.size()) {
        case product::mainPos.size():
            static_assert(product::mainPos.size() == product::miniPos.size());
            return productCode[1] == 'a' ? either(kMainPos) : either(kMiniPos);
        case product::orderPos.size():
            static_assert(product::orderPos.size() == product::orderTab.size());
            return productCode[6] == 'p' ? either(kOrderPos) : either(kOrderTab);
        case product::orderKiosk.size():
            return either(kOrderKiosk);
        case product::orderNumberTab.size():
            return either(kOrderNumberTab);
        case product::orderNumberDisplay.size():
            return either(kOrderNumberDisplay);
        default:
            return none;
    }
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
