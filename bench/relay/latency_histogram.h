#pragma once

#include <cstdint>
#include <vector>

namespace orvo::bench {

// Latencies in microseconds: exact to the microsecond up to 100 ms, counted as such beyond.
class LatencyHistogram {
  public:
    LatencyHistogram() : counts_(kBuckets, 0) {}

    void add(std::uint64_t micros) {
        ++counts_[micros < kBuckets ? micros : kBuckets - 1];
        ++total_;
        if (micros > max_) max_ = micros;
    }
    std::uint64_t count() const { return total_; }
    std::uint64_t max() const { return max_; }
    // The latency that `fraction` of the samples do not exceed.
    std::uint64_t percentile(double fraction) const;

  private:
    static constexpr std::uint64_t kBuckets = 100'000;

    std::vector<std::uint64_t> counts_;
    std::uint64_t total_ = 0;
    std::uint64_t max_ = 0;
};

}  // namespace orvo::bench
