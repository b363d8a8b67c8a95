#pragma once

#include <array>
#include <string_view>

namespace orvo::product {

inline constexpr std::string_view mainPos = "main_pos";
inline constexpr std::string_view orderPos = "order_pos";
inline constexpr std::string_view miniPos = "mini_pos";
inline constexpr std::string_view orderTab = "order_tab";
inline constexpr std::string_view orderKiosk = "order_kiosk";
inline constexpr std::string_view orderNumberTab = "order_number_tab";
inline constexpr std::string_view orderNumberDisplay = "order_number_display";
// The server's own code in the messages it composes; never registered.
inline constexpr std::string_view orderServer = "order_server";

// The terminal types the server registers, in the order the console lists them.
inline constexpr std::array<std::string_view, 7> served{
    mainPos, orderPos, miniPos, orderTab, orderKiosk, orderNumberTab, orderNumberDisplay};

}  // namespace orvo::product

namespace orvo {

bool isServedProductCode(std::string_view productCode);

// The position of a served product code in product::served, or served.size() for any other
// text: the rules and the registry find terminals of a code without hashing it.
std::size_t servedIndexOf(std::string_view productCode);

// The display name of a product code; the empty text for a code that is not served.
std::string_view getProductName(std::string_view productCode);

}  // namespace orvo
