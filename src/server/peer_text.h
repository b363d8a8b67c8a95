#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvo {

// A peer as lines name it, "address:port", kept inside the connection's state: the listener
// takes IPv4 only, whose longest form with a port ("255.255.255.255:65535") fits, so that an
// idle terminal holds no heap block for it (a store's "192.168.100.200:54321" would not fit
// a std::string's inline space). A longer address is cut to what fits.
class PeerText {
  public:
    static constexpr std::size_t kCapacity = 21;

    void assign(std::string_view address, std::uint16_t port);
    std::string_view text() const { return {chars_.data(), size_}; }
    std::string_view address() const { return text().substr(0, addressSize_); }

  private:
    std::array<char, kCapacity> chars_{};
    std::uint8_t size_ = 0;
    std::uint8_t addressSize_ = 0;
};

}  // namespace orvo
