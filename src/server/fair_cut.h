#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>

namespace orvo {

// Whom to cut when a budget that all connections share is exceeded: the largest holder of the
// peer address that holds the most in all. Many connections from one address then cannot make
// the relay cut another address's terminal, however large that one's share.
template <typename Address, typename Holder>
class FairCut {
  public:
    void add(const Address& address, std::size_t bytes, const Holder& holder) {
        if (bytes == 0) return;
        Share& share = shares_[address];
        share.total += bytes;
        if (!share.largest || bytes > share.largestBytes) {
            share.largest = holder;
            share.largestBytes = bytes;
        }
    }

    struct Choice {
        Holder holder;
        std::size_t addressTotal;  // what its address holds in all
    };
    // Nothing when no holder holds anything.
    std::optional<Choice> choice() const {
        const Share* heaviest = nullptr;
        for (const auto& [address, share] : shares_) {
            if (heaviest == nullptr || share.total > heaviest->total) heaviest = &share;
        }
        if (heaviest == nullptr) return std::nullopt;
        return Choice{*heaviest->largest, heaviest->total};
    }

  private:
    struct Share {
        std::size_t total = 0;
        std::size_t largestBytes = 0;
        std::optional<Holder> largest;
    };
    std::unordered_map<Address, Share> shares_;
};

}  // namespace orvo
