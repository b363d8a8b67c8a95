#pragma once

#include <QtGlobal>

namespace orvo {

class DiagnosticLog;

// While it exists, the toolkit's own messages (warnings of Qt) become diagnostic lines of the
// log instead of reaching standard error in their own format.
class ToolkitMessageRoute {
  public:
    explicit ToolkitMessageRoute(DiagnosticLog& log);
    ~ToolkitMessageRoute();
    ToolkitMessageRoute(const ToolkitMessageRoute&) = delete;
    ToolkitMessageRoute& operator=(const ToolkitMessageRoute&) = delete;

  private:
    QtMessageHandler previous_;
};

}  // namespace orvo
