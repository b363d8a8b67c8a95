#include "log/time_of_day.h"

#include <QDateTime>

namespace orvo {
namespace {

constexpr std::int64_t kMsecsPerSecond = 1000;

void writeDigits(char* at, int value, int count) {
    for (int digit = count - 1; digit >= 0; --digit) {
        at[digit] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

std::string timeOfDay() {
    return std::string(TimeOfDayStamp().now());
}

std::string_view TimeOfDayStamp::at(std::int64_t msecsSinceEpoch) {
    std::int64_t second = msecsSinceEpoch / kMsecsPerSecond;
    if (msecsSinceEpoch % kMsecsPerSecond < 0) --second;  // rounded down before 1970 as well
    if (second != second_) {
        // Zones differ from UTC by whole seconds, so the milliseconds are the same in both.
        const QTime local = QDateTime::fromMSecsSinceEpoch(second * kMsecsPerSecond).time();
        writeTimeOfDay(local.hour(), local.minute(), local.second());
        second_ = second;
    }
    writeMilliseconds(static_cast<int>(msecsSinceEpoch - second * kMsecsPerSecond));
    return latest();
}

void TimeOfDayStamp::writeTimeOfDay(int hour, int minute, int second) {
    writeDigits(&text_[0], hour, 2);
    text_[2] = ':';
    writeDigits(&text_[3], minute, 2);
    text_[5] = ':';
    writeDigits(&text_[6], second, 2);
    text_[8] = '.';
    text_[12] = ' ';
}

void TimeOfDayStamp::writeMilliseconds(int milliseconds) {
    // Every line pays this: three digits without a loop.
    text_[9] = static_cast<char>('0' + milliseconds / 100);
    text_[10] = static_cast<char>('0' + milliseconds / 10 % 10);
    text_[11] = static_cast<char>('0' + milliseconds % 10);
}

}  // namespace orvo
