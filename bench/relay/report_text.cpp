/*
 * Formats the time and machine from the clock, /proc/cpuinfo and uname(), and large numbers with
 * grouped digits.
 */
#include "report_text.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

namespace orvo::bench {
namespace {

std::string cpuModel() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        // The first core's line speaks for all; + 2 skips the colon and the space after it.
        if (line.starts_with("model name")) return line.substr(line.find(':') + 2);
    }
    return "unknown CPU";
}

}  // namespace

std::string timeAndMachine() {
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
    utsname system{};
    ::uname(&system);
    return std::string(date) + ", " + cpuModel() + ", " +
           std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " + system.sysname + " " +
           system.release;
}

std::string withThousands(double value) {
    // Adding 0.5 before the cast cuts off the fraction rounds halves up, for values from zero on.
    const std::string digits = std::to_string(static_cast<long long>(value + 0.5));
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes where a multiple of three digits is left: 1682960 gets them before indexes
        // 1 and 4.
        if (at > 0 && (digits.size() - at) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[at]);
    }
    return grouped;
}

}  // namespace orvo::bench
