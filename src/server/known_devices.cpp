#include "server/known_devices.h"

#include <algorithm>

#include "server/piece_text.h"
#include "server/product_codes.h"

namespace orvo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader =
    "# 등록된 장치만 허용: 승인된 단말 목록\n"
    "# 한 줄에 한 장치: 제품코드, 공백, 장치 ID, 그 뒤에 선택으로 탭과 승인 시각, 탭과 이름\n"
    "# \"#\"로 시작하는 줄과 빈 줄은 읽지 않습니다.\n";

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// "yyyy-MM-dd HH:mm:ss", digits where the stamp has digits.
bool isDateTimeStamp(std::string_view text) {
    constexpr std::string_view shape = "0000-00-00 00:00:00";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == '0' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

// The part of `rest` before the next tab, and `rest` moved past that tab.
std::string_view takeField(std::string_view& rest) {
    const std::size_t tab = rest.find('\t');
    const std::string_view field = rest.substr(0, tab);
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    return field;
}

// Why a device line cannot be read, or empty when `device` was read from it.
std::string readDevice(std::string_view line, KnownDevice& device) {
    const auto codeEnd = std::find_if(line.begin(), line.end(), isSpace);
    const std::string_view code(line.data(), std::size_t(codeEnd - line.begin()));
    if (!isServedProductCode(code)) return "알 수 없는 제품 코드 \"" + std::string(code) + "\"";
    std::string_view rest = line.substr(code.size());
    while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
    const std::string_view deviceId = trimmed(takeField(rest));
    if (deviceId.empty()) return "장치 ID가 없음";
    if (std::any_of(deviceId.begin(), deviceId.end(), isControl))
        return "장치 ID에 제어 문자가 있음";
    const std::string_view approvedAt = trimmed(takeField(rest));
    if (!approvedAt.empty() && !isDateTimeStamp(approvedAt))
        return "승인 시각 \"" + std::string(approvedAt) + "\"의 형식이 yyyy-MM-dd HH:mm:ss가 아님";
    device = KnownDevice{std::string(code), std::string(deviceId), std::string(approvedAt),
                         std::string(trimmed(rest))};
    return {};
}

// One line of the file with its line break, taken off the front of `text`.
std::string_view takeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view whole = text.substr(0, end == std::string_view::npos ? end : end + 1);
    text.remove_prefix(whole.size());
    return whole;
}

enum class LineHolds { nothing, device, fault };

// What one line (with its line break) holds: nothing (blank or a comment), a device read into
// `device`, or a fault and its reason.
LineHolds readLine(std::string_view whole, KnownDevice& device, std::string& reason) {
    std::string_view line = whole;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#') return LineHolds::nothing;
    reason = isValidUtf8(line) ? readDevice(content, device) : "UTF-8 텍스트가 아님";
    return reason.empty() ? LineHolds::device : LineHolds::fault;
}

bool startsWithByteOrderMark(std::string_view text) {
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
}

void appendPrintable(std::string& out, std::string_view text) {
    for (const char c : text) out.push_back(isControl(c) ? ' ' : c);
}

// One device's line, with its line break.
void appendLine(std::string& text, const KnownDevice& device) {
    text.append(device.productCode).append("\t").append(device.deviceId);
    if (!device.approvedAt.empty() || !device.name.empty())
        text.append("\t").append(device.approvedAt);
    if (!device.name.empty()) {
        text.append("\t");
        appendPrintable(text, trimmed(device.name));
    }
    text.append("\n");
}

}  // namespace

bool KnownDevices::contains(std::string_view productCode, std::string_view deviceId) const {
    return pairs_.find(std::pair(productCode, deviceId)) != pairs_.end();
}

bool KnownDevices::add(KnownDevice device) {
    if (!pairs_.emplace(device.productCode, device.deviceId).second) return false;
    devices_.push_back(std::move(device));
    return true;
}

bool KnownDevices::remove(std::string_view productCode, std::string_view deviceId) {
    const auto found = pairs_.find(std::pair(productCode, deviceId));
    if (found == pairs_.end()) return false;
    pairs_.erase(found);
    std::erase_if(devices_, [&](const KnownDevice& device) {
        return device.productCode == productCode && device.deviceId == deviceId;
    });
    return true;
}

bool isStorablePair(std::string_view productCode, std::string_view deviceId) {
    return isServedProductCode(productCode) && !deviceId.empty() && trimmed(deviceId) == deviceId &&
           std::none_of(deviceId.begin(), deviceId.end(), isControl);
}

KnownDevicesParse parseKnownDevices(std::string_view text) {
    KnownDevicesParse result;
    if (startsWithByteOrderMark(text)) text.remove_prefix(kByteOrderMark.size());
    std::vector<std::size_t> lineOf;  // the line each listed device came from
    for (std::size_t number = 1; !text.empty(); ++number) {
        KnownDevice device;
        std::string reason;
        const LineHolds holds = readLine(takeLine(text), device, reason);
        if (holds == LineHolds::nothing) continue;
        if (holds == LineHolds::device &&
            result.devices.contains(device.productCode, device.deviceId)) {
            const auto& listed = result.devices.devices();
            const auto same = std::find_if(listed.begin(), listed.end(), [&](const KnownDevice& d) {
                return d.productCode == device.productCode && d.deviceId == device.deviceId;
            });
            reason = "같은 장치가 " + std::to_string(lineOf[std::size_t(same - listed.begin())]) +
                     "번째 줄에 이미 있음";
        }
        if (!reason.empty()) return KnownDevicesParse{{}, number, std::move(reason)};
        result.devices.add(std::move(device));
        lineOf.push_back(number);
    }
    return result;
}

std::string formatKnownDevices(const KnownDevices& devices) {
    std::string text(kHeader);
    for (const KnownDevice& device : devices.devices()) appendLine(text, device);
    return text;
}

std::string withKnownDevices(std::string text, const std::vector<KnownDevice>& devices) {
    KnownDevices listed = parseKnownDevices(text).devices;
    for (const KnownDevice& device : devices) {
        if (!listed.add(device)) continue;
        if (text.empty()) text = kHeader;
        if (text.back() != '\n') text.push_back('\n');
        appendLine(text, device);
    }
    return text;
}

std::string withoutKnownDevice(std::string_view text, std::string_view productCode,
                               std::string_view deviceId) {
    std::string kept;
    if (startsWithByteOrderMark(text)) {
        kept.append(kByteOrderMark);
        text.remove_prefix(kByteOrderMark.size());
    }
    while (!text.empty()) {
        const std::string_view whole = takeLine(text);
        KnownDevice device;
        std::string reason;
        const bool listsIt = readLine(whole, device, reason) == LineHolds::device &&
                             device.productCode == productCode && device.deviceId == deviceId;
        if (!listsIt) kept.append(whole);
    }
    return kept;
}

}  // namespace orvo
