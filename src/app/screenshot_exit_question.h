#pragma once

#include <QDir>

namespace orvo {

// Pictures the open exit question as "exit_question.png" in `folder`, then answers it "No".
// Returns false when no question was open or the picture was not written.
bool shootExitQuestion(const QDir& folder);

}  // namespace orvo
