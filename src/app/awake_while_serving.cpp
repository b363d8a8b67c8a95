#include "app/awake_while_serving.h"

#include "log/diagnostic_log.h"
#include "net/tcp_server.h"

namespace orvo {

AwakeWhileServing::AwakeWhileServing(TcpServer& server, DiagnosticLog& log,
                                     const MakeRequest& makeRequest)
    : server_(server), request_(makeRequest([&log](const QString& reason) {
          log.write("절전 방지 요청 실패: " + reason.toStdString());
          // The answer may come outside any relay event, and no event would hand the line out.
          log.flush();
      })) {
    // Every change of the status is followed by this signal, in the same event.
    connect(&server_, &TcpServer::serverStatusChanged, this, &AwakeWhileServing::follow);
    follow();
}

AwakeWhileServing::~AwakeWhileServing() {
    hold(false);
}

void AwakeWhileServing::follow() {
    hold(server_.relay().serverStatus() == ServerStatus::on);
}

void AwakeWhileServing::hold(bool wanted) {
    if (!request_ || wanted == held_) return;
    held_ = wanted;
    if (wanted)
        request_->take();
    else
        request_->release();
}

}  // namespace orvo
