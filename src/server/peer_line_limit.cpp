#include "server/peer_line_limit.h"

namespace orvo {

bool PeerLineLimit::admit(std::string_view address, Clock::time_point now) {
    if (!windowRuns_) {
        windowRuns_ = true;
        windowStart_ = now;
    }
    Allowance& allowance = allowanceOf(address);
    if (allowance.written >= linesPerAddress_ || writtenInAll_ >= linesInAll_) {
        ++allowance.leftOut;
        return false;
    }
    ++allowance.written;
    ++writtenInAll_;
    return true;
}

std::vector<std::string> PeerLineLimit::endWindowIfDue(Clock::time_point now) {
    std::vector<std::string> summaries;
    if (!windowRuns_ || now - windowStart_ < kWindow) return summaries;
    std::size_t otherAddresses = others_.leftOut > 0 ? 1 : 0;
    std::size_t otherLines = others_.leftOut;
    for (const auto& [address, allowance] : addresses_) {
        if (allowance.leftOut == 0) continue;
        if (summaries.size() < kSummariesPerWindow) {
            summaries.push_back("(같은 주소의 줄 " + std::to_string(allowance.leftOut) +
                                "개 생략): " + address);
        } else {
            ++otherAddresses;
            otherLines += allowance.leftOut;
        }
    }
    if (otherLines > 0)
        summaries.push_back("(그 밖의 주소 " + std::to_string(otherAddresses) + "곳의 줄 " +
                            std::to_string(otherLines) + "개 생략)");
    addresses_.clear();
    others_ = {};
    writtenInAll_ = 0;
    windowRuns_ = false;
    return summaries;
}

PeerLineLimit::Allowance& PeerLineLimit::allowanceOf(std::string_view address) {
    if (const auto found = addresses_.find(std::string(address)); found != addresses_.end())
        return found->second;
    if (addresses_.size() >= kAddressesKept) return others_;
    return addresses_.emplace(std::string(address), Allowance{}).first->second;
}

}  // namespace orvo
