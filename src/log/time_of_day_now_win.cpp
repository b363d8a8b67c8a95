#include <windows.h>

#include <limits>

#include "log/time_of_day.h"

namespace orvo {

std::string_view TimeOfDayStamp::now() {
    // The system's own local clock, read whole: Qt's conversion of a UTC reading to local time
    // can disagree with it (under Wine by an hour), and this reading is cheap enough per line.
    SYSTEMTIME local;
    GetLocalTime(&local);
    writeTimeOfDay(local.wHour, local.wMinute, local.wSecond);
    writeMilliseconds(local.wMilliseconds);
    // at() works its second out afresh after this.
    second_ = std::numeric_limits<std::int64_t>::min();
    return latest();
}

}  // namespace orvo
