#include "net/native_connection_socket.h"

#include <utility>

namespace orvo {

void NativeConnectionSocket::close(bool withReset) {
    if (handle_ == kNoSocket) return;
    // The watch stops reporting before its socket goes, as the event loop requires.
    watch_.stop();
    const SocketHandle handle = std::exchange(handle_, kNoSocket);
    if (withReset) {
        resetAndClose(handle);
    } else {
        closeSocket(handle);
    }
}

}  // namespace orvo
