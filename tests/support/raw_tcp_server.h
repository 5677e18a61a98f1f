#pragma once
// A loopback TCP server for client tests: accepts one connection at a time on a port it picks itself,
// records every byte received and sends whatever the test asks, in the writes the test chooses.
//
// The server's thread owns the connected socket: it is closed only there, after its recv returned, so no
// other thread closes a descriptor that the server's thread is still reading (which could then be reused
// by an unrelated socket). DropClient shuts the connection down and waits until the thread closed it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class RawTcpServer {
  public:
    RawTcpServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 4);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Loop(); });
    }
    ~RawTcpServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        ::shutdown(m_listen, SHUT_RDWR);  // ends a waiting accept
        DropClient();
        m_thread.join();
        ::close(m_listen);
    }
    RawTcpServer(const RawTcpServer&) = delete;
    RawTcpServer& operator=(const RawTcpServer&) = delete;

    int port() const { return m_port; }
    void Send(const std::string& bytes) {
        std::lock_guard lock(m_mutex);
        if (m_client >= 0) ::send(m_client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Closes the current connection from the server side and returns once its socket is closed.
    void DropClient() {
        std::unique_lock lock(m_mutex);
        const int fd = m_client;
        if (fd < 0) return;
        ::shutdown(fd, SHUT_RDWR);  // the thread's recv returns 0 and the thread closes the socket
        m_cv.wait(lock, [&] { return m_client != fd; });
    }
    // Waits (real time, bounded) until `n` bytes have arrived in all.
    bool WaitForBytes(size_t n, int timeoutMs = 3000) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_received.size() >= n; });
    }
    bool WaitForClient(int timeoutMs = 3000) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_client >= 0; });
    }
    std::string received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    void ClearReceived() {
        std::lock_guard lock(m_mutex);
        m_received.clear();
    }

  private:
    void Loop() {
        while (true) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            {
                std::lock_guard lock(m_mutex);
                if (m_stop) {  // accepted while the server is being destroyed
                    ::close(fd);
                    return;
                }
                m_client = fd;
            }
            m_cv.notify_all();
            char buffer[4096];
            while (true) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                {
                    std::lock_guard lock(m_mutex);
                    m_received.append(buffer, static_cast<size_t>(n));
                }
                m_cv.notify_all();
            }
            {
                std::lock_guard lock(m_mutex);
                ::close(fd);
                m_client = -1;
            }
            m_cv.notify_all();
        }
    }

    int m_listen = -1;
    int m_port = 0;
    int m_client = -1;    // guarded by m_mutex
    bool m_stop = false;  // guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_received;
    std::thread m_thread;
};

}  // namespace testing_support
