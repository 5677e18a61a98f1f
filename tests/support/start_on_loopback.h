#pragma once
// Starting a cpp-httplib server on the loopback interface for tests and benchmarks.
#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace testing_support {

// Binds `server` to a port of the system's choosing on 127.0.0.1, runs it on `thread` and returns the
// port (0 when none could be bound). A `backlog` listens again with that backlog: cpp-httplib's own is 5,
// so a burst of connects overflows it and the dropped ones retry a second later.
inline int StartOnLoopback(httplib::Server& server, std::thread& thread, int backlog = 0) {
    int listener = -1;
    if (backlog > 0)
        server.set_socket_options([&listener](int sock) {
            httplib::default_socket_options(sock);
            listener = sock;
        });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 0;
    if (listener >= 0) ::listen(listener, backlog);
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

}  // namespace testing_support
