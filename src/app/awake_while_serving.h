#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "platform/power_request.h"

namespace orvo {

class DiagnosticLog;
class TcpServer;

// The one place that decides whether the computer is kept awake: exactly while the relay
// serves (its status on), whatever turned it on or off: the first start, the console's run and
// pause, the stop at the program's end. A request the system refuses writes a line.
class AwakeWhileServing : public QObject {
  public:
    // Makes the platform's request; it may give none, and then nothing is held.
    using MakeRequest = std::function<std::unique_ptr<PowerRequest>(PowerRequestFailed)>;

    AwakeWhileServing(TcpServer& server, DiagnosticLog& log, const MakeRequest& makeRequest);
    ~AwakeWhileServing() override;

  private:
    void follow();
    void hold(bool wanted);

    TcpServer& server_;
    std::unique_ptr<PowerRequest> request_;
    bool held_ = false;
};

}  // namespace orvo
