#pragma once
// A bare HTTP/1.0 server on 127.0.0.1, port 0, that answers every connection with the same raw bytes, for
// responses that cpp-httplib will not produce (no length, a range ignored).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

namespace testing_support {

struct RawHttpServer {
    int listener = -1;
    int port = 0;
    std::string response;
    std::atomic<int> served{0};
    std::thread thread;

    explicit RawHttpServer(std::string raw) : response(std::move(raw)) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        listen(listener, 8);
        thread = std::thread([this] {
            while (true) {
                const int c = accept(listener, nullptr, nullptr);
                if (c < 0) return;
                std::string request;
                char buffer[1024];
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    request.append(buffer, static_cast<size_t>(n));
                }
                send(c, response.data(), response.size(), MSG_NOSIGNAL);
                ++served;
                close(c);
            }
        });
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    ~RawHttpServer() {
        shutdown(listener, SHUT_RDWR);  // ends the accept; the socket is closed once the thread is done
        thread.join();
        close(listener);
    }
};

}  // namespace testing_support
