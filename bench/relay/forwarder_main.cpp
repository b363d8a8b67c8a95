// orvo-bench-forwarder --port N [--route FROM=TO[,TO...]]...
// The ceiling the relay benchmark measures the order server against.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forwarder.h"
#include "socket_io.h"

int main(int argc, char* argv[]) {
    using orvo::bench::Forwarder;
    int port = -1;
    Forwarder::Routes routes;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--port") {
            port = std::atoi(value.c_str());
        } else if (option == "--route" && value.find('=') != std::string::npos) {
            auto& receivers = routes[value.substr(0, value.find('='))];
            std::size_t start = value.find('=') + 1;
            while (start <= value.size()) {
                const std::size_t comma = std::min(value.find(',', start), value.size());
                receivers.push_back(value.substr(start, comma - start));
                start = comma + 1;
            }
        } else {
            port = -1;
            break;
        }
    }
    if (port < 0 || port > 65535 || argc % 2 == 0) {
        std::fputs("usage: orvo-bench-forwarder --port N [--route FROM=TO[,TO...]]...\n", stderr);
        return 2;
    }
    orvo::bench::raiseOpenFileLimit();
    const int listener = orvo::bench::listenOnLoopback(static_cast<std::uint16_t>(port));
    if (listener < 0) {
        std::perror("orvo-bench-forwarder: listen");
        return 1;
    }
    Forwarder(listener, std::move(routes)).run();
}
