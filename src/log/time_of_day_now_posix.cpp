#include <QDateTime>

#include "log/time_of_day.h"

namespace orvo {

std::string_view TimeOfDayStamp::now() {
    // The reading QTime::currentTime() starts from, without the local time it works out.
    return at(QDateTime::currentMSecsSinceEpoch());
}

}  // namespace orvo
