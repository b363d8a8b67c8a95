#include "net/socket_send.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace orvo {

qint64 sendNow(qintptr descriptor, std::string_view bytes) {
    if (descriptor < 0 || bytes.empty()) return 0;
#ifdef _WIN32
    const int sent =
        ::send(static_cast<SOCKET>(descriptor), bytes.data(), static_cast<int>(bytes.size()), 0);
    return sent == SOCKET_ERROR ? 0 : sent;
#else
    // MSG_NOSIGNAL: a peer that is gone must not end the program with SIGPIPE.
    const ssize_t sent = ::send(static_cast<int>(descriptor), bytes.data(), bytes.size(),
                                MSG_DONTWAIT | MSG_NOSIGNAL);
    return sent < 0 ? 0 : static_cast<qint64>(sent);
#endif
}

}  // namespace orvo
