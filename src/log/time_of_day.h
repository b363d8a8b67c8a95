#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace orvo {

// The local time of day as the diagnostic log prefixes its lines: "HH:MM:SS.mmm ".
std::string timeOfDay();

// The same prefix for line after line. The local time of a second is worked out once, at the
// first reading in it; a reading in the same second only writes its milliseconds, without the
// time zone's rules, the environment or the heap. A reading in any other second, later or
// earlier, works it out anew, so a change of zone or of summer time shows from the next second
// on. On Windows now() reads the system's local clock itself (GetLocalTime, as QTime does
// there), which is cheap and always agrees with the clock the system shows. One thread at a
// time.
class TimeOfDayStamp {
  public:
    // The prefix for the system clock's time now.
    std::string_view now();
    // The prefix for a time in milliseconds since 1970-01-01 00:00 UTC.
    std::string_view at(std::int64_t msecsSinceEpoch);
    // The prefix of the latest reading.
    std::string_view latest() const { return {text_.data(), text_.size()}; }

  private:
    void writeTimeOfDay(int hour, int minute, int second);
    void writeMilliseconds(int milliseconds);

    // The second whose local time text_ holds.
    std::int64_t second_ = std::numeric_limits<std::int64_t>::min();
    std::array<char, 13> text_{};
};

}  // namespace orvo
