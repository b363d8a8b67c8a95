#include "latency_histogram.h"

#include <cmath>

namespace orvo::bench {

std::uint64_t LatencyHistogram::percentile(double fraction) const {
    if (total_ == 0) return 0;
    const auto wanted = static_cast<std::uint64_t>(std::ceil(fraction * double(total_)));
    std::uint64_t seen = 0;
    for (std::uint64_t micros = 0; micros < kBuckets; ++micros) {
        seen += counts_[micros];
        if (seen >= wanted) return micros == kBuckets - 1 ? max_ : micros;
    }
    return max_;
}

}  // namespace orvo::bench
