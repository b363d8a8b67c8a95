#include "app/program_exit.h"

#include "net/tcp_server.h"
#include "platform/message_box.h"
#include "platform/window_manager.h"
#include "widget/screen_stack.h"

namespace orvo {

ProgramExit::ProgramExit(TcpServer& server, WindowManager& window, ScreenStack& navigator,
                         OnSignInScreen onSignInScreen, Ask ask, QObject* parent)
    : QObject(parent),
      server_(server),
      window_(window),
      navigator_(navigator),
      onSignInScreen_(std::move(onSignInScreen)),
      ask_(std::move(ask)) {
    // Every close of the window comes here first; this object decides whether it goes through.
    window_.setPreventClose(true);
    connect(&window_, &WindowManager::closeRequested, this, &ProgramExit::requestExit);
}

bool ProgramExit::questionDue() const {
    return server_.relay().serverStatus() == ServerStatus::on || !onSignInScreen_();
}

void ProgramExit::requestExit() {
    // A second way out used while the question is open is the same request.
    if (asking_) return;
    if (questionDue()) {
        asking_ = true;
        const int answer = ask_(QString::fromUtf8(kQuestion), QString::fromUtf8(kCaption));
        asking_ = false;
        if (answer != kAnswerYes) return;
        navigator_.pop();
    }
    window_.destroy();
}

void ProgramExit::requestExitLater() {
    QMetaObject::invokeMethod(this, &ProgramExit::requestExit, Qt::QueuedConnection);
}

}  // namespace orvo
