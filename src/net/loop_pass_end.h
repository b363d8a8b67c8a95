#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "net/pass_end_source.h"

class QAbstractEventDispatcher;

namespace orvo {

// Runs a call once the event loop's current pass has handled what it found, before the loop
// waits again. The relay's own loop (PassEndSource) calls it at the end of the pass itself. Qt's
// own loops tell nothing of the kind (aboutToBlock comes only before a wait, never while posted
// events or reports keep the loop busy), so there a posted event carries it: those loops deliver
// it after the reports they have already taken and before they wait. Qt's loop on Windows
// delivers it only once no message is left in the thread's queue; the transport itself ends a
// pass that goes on too long.
class LoopPassEnd final : public QObject, private PassEndCall {
  public:
    // Uses the loop of the calling thread.
    explicit LoopPassEnd(std::function<void()> call);
    ~LoopPassEnd() override;
    LoopPassEnd(const LoopPassEnd&) = delete;
    LoopPassEnd& operator=(const LoopPassEnd&) = delete;

    // Once or many times in a pass: the call runs once, at its end.
    void ask();

  protected:
    bool event(QEvent* event) override;

  private:
    void passEnded() override;

    std::function<void()> call_;
    QPointer<QAbstractEventDispatcher> loop_;
    PassEndSource* source_ = nullptr;  // the loop's, where it has one
    bool asked_ = false;
};

}  // namespace orvo
