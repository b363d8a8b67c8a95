#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo {

// One terminal the store has approved: the pair it registers with, and what the technician or
// the operator noted about it.
struct KnownDevice {
    std::string productCode;
    std::string deviceId;
    std::string approvedAt;  // "yyyy-MM-dd HH:mm:ss", or empty
    std::string name;

    bool operator==(const KnownDevice&) const = default;
};

// The store's list of approved terminals, in the order they were listed.
class KnownDevices {
  public:
    bool contains(std::string_view productCode, std::string_view deviceId) const;
    // False, and the list unchanged, when the pair is listed already.
    bool add(KnownDevice device);
    // False when the pair was not listed.
    bool remove(std::string_view productCode, std::string_view deviceId);
    const std::vector<KnownDevice>& devices() const { return devices_; }
    std::size_t size() const { return devices_.size(); }

    bool operator==(const KnownDevices& other) const { return devices_ == other.devices_; }

  private:
    struct PairLess {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            const int byCode = std::string_view(a.first).compare(std::string_view(b.first));
            return byCode != 0 ? byCode < 0
                               : std::string_view(a.second) < std::string_view(b.second);
        }
    };

    std::vector<KnownDevice> devices_;
    std::set<std::pair<std::string, std::string>, PairLess> pairs_;
};

// Whether a pair can stand on a line of the list file and be read back as it is: a served
// product code, and a device id without tabs, line breaks or other control characters and
// without white space at either end.
bool isStorablePair(std::string_view productCode, std::string_view deviceId);

// The list file: one device a line, its product code, white space, its device id, then
// optionally a tab and the time it was approved and a tab and a name. Blank lines and lines
// starting with "#" are ignored; a byte-order mark at the start is allowed.
struct KnownDevicesParse {
    KnownDevices devices;
    std::size_t badLine = 0;  // 1-based; 0 when every line was read
    std::string reason;       // why that line could not be read

    bool ok() const { return badLine == 0; }
};
KnownDevicesParse parseKnownDevices(std::string_view text);
// The whole file, explanatory lines first; parses back to the same list.
std::string formatKnownDevices(const KnownDevices& devices);
// Edits of a file that parses, which keep every other line as it was written (a technician's
// comments, order and line breaks): a line at the end for each device not listed yet
// (explanatory lines first when the file is empty), and the lines that list a pair taken out.
std::string withKnownDevices(std::string text, const std::vector<KnownDevice>& devices);
std::string withoutKnownDevice(std::string_view text, std::string_view productCode,
                               std::string_view deviceId);

}  // namespace orvo
