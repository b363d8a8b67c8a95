#include <QCoreApplication>

#include "app/headless_event_dispatcher.h"
#include "net/epoll_event_dispatcher.h"

namespace orvo {

void useHeadlessEventDispatcher() {
    // Only possible before the application exists; the console keeps its platform's loop.
    QCoreApplication::setEventDispatcher(new EpollEventDispatcher);
}

}  // namespace orvo
