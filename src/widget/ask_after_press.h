#pragma once

#include <QString>
#include <functional>

class QObject;

namespace orvo {

// Asks `question` once the press that led to it has returned, and runs `yes` on Yes while
// `context` still exists. A press through the accessibility tree must return at once, and the
// question runs an event loop of its own, which must not run inside a control's signal.
void askAfterPress(QObject* context, std::function<int(const QString& question)> ask,
                   const QString& question, std::function<void()> yes);

}  // namespace orvo
