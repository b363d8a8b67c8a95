#include "log/time_of_day.h"

#include <QTime>

namespace orvo {

std::string timeOfDay() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")).toStdString();
}

}  // namespace orvo
