#include "net/loop_pass_end.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <utility>

namespace orvo {
namespace {

QEvent::Type passEndEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

LoopPassEnd::LoopPassEnd(std::function<void()> call)
    : call_(std::move(call)), loop_(QAbstractEventDispatcher::instance()) {
    source_ = dynamic_cast<PassEndSource*>(loop_.data());
    if (source_ != nullptr) source_->addPassEndCall(*this);
}

LoopPassEnd::~LoopPassEnd() {
    if (source_ != nullptr && loop_) source_->removePassEndCall(*this);
}

void LoopPassEnd::ask() {
    if (std::exchange(asked_, true)) return;
    if (source_ != nullptr && loop_) {
        source_->askForPassEnd();
    } else {
        QCoreApplication::postEvent(this, new QEvent(passEndEventType()));
    }
}

void LoopPassEnd::passEnded() {
    if (!std::exchange(asked_, false)) return;
    call_();
}

bool LoopPassEnd::event(QEvent* event) {
    if (event->type() != passEndEventType()) return QObject::event(event);
    passEnded();
    return true;
}

}  // namespace orvo
