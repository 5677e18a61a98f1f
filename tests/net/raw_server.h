/*
 * Gives socket clients a real peer inside the test process. The constructor has the socket
 * listening before it starts the thread, so a client can connect as soon as the object exists.
 * That thread accepts and reads, while the test thread sends, waits and drops the connection. The
 * two share the received bytes under a mutex and the client socket as an atomic, and a condition
 * variable announces changes to both.
 */
#pragma once
// A loopback TCP server for client tests: accepts one connection at a time on a port it picks itself,
// records every byte received and sends whatever the test asks, in the writes the test chooses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// Received bytes run on from one connection to the next until ClearReceived, so WaitForBytes
// counts from the last clear.
class RawServer {
  public:
    RawServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The zeroed address leaves the port at 0, so bind picks a free one and getsockname reads
        // it back for port().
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
    ~RawServer() {
        // The order matters: the flag stops the outer loop, the shutdown wakes a blocked accept,
        // and DropClient wakes a blocked recv. Only then can the join return.
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        DropClient();
        m_thread.join();
    }

    int port() const { return m_port; }
    void Send(const std::string& bytes) {
        const int fd = m_client.load();
        // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would end
        // the whole test process. With no client, nothing is sent.
        if (fd >= 0 && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) return;
    }
    // Closes the current connection from the server side.
    void DropClient() {
        // The exchange takes the descriptor out in one step, so a second call finds -1 and does
        // not close it again.
        const int fd = m_client.exchange(-1);
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }
    // Waits (real time, bounded) until `n` bytes have arrived in all.
    bool WaitForBytes(size_t n, int timeoutMs = 3000) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_received.size() >= n; });
    }
    bool WaitForClient(int timeoutMs = 3000) {
        std::unique_lock lock(m_mutex);
        // Gives false when no client came in time.
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_client.load() >= 0; });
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
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            {
                // Stored under the mutex, although it is atomic, so that a waiter between its test
                // and its sleep cannot miss the notification.
                std::lock_guard lock(m_mutex);
                m_client = fd;
            }
            m_cv.notify_all();
            char buffer[4096];
            while (true) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                // Zero means that the peer closed and a negative value is an error; both lead back
                // to accept for the next client.
                if (n <= 0) break;
                {
                    std::lock_guard lock(m_mutex);
                    m_received.append(buffer, static_cast<size_t>(n));
                }
                m_cv.notify_all();
            }
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_client{-1};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_received;
    std::thread m_thread;
};

}  // namespace testing_support
