#include <ctime>

#include "server/date_time.h"

namespace orvo {

std::tm toLocalTime(std::time_t seconds) {
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
}

}  // namespace orvo
