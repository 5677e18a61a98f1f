/*
 * Answers FTP commands on one background thread, one control connection at a time, so a client can
 * be tested against a real socket. The constructor opens the listening socket and starts the
 * thread, which runs Session for each client until QUIT or a closed connection. A download takes
 * two steps: EPSV opens a second listening socket and announces its port, then RETR accepts on it
 * and sends the file from the last REST offset. The recorded logins and offsets are written under
 * `mutex`, so a test reading them during a session should hold it too.
 */
#pragma once
// A minimal passive-mode FTP server on 127.0.0.1, port 0, for one file: records the login and the REST
// offset of each RETR.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct FtpServer {
    std::string file;
    int listener = -1;
    int port = 0;
    std::mutex mutex;
    std::vector<std::string> users, passwords;
    std::vector<std::uint64_t> offsets;
    std::thread thread;

    // The zeroed address leaves the port at 0, so the system picks a free one, and getsockname
    // reads it back into `port`.
    static int Listen(int& port) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        listen(s, 4);
        return s;
    }
    static void Say(int c, const std::string& line) {
        const std::string out = line + "\r\n";
        send(c, out.data(), out.size(), MSG_NOSIGNAL);
    }
    // Reads one byte at a time so that nothing after the line end is taken from the socket.
    // Returns false when the connection ends, even if part of a line had arrived.
    static bool ReadLine(int c, std::string& line) {
        line.clear();
        char ch = 0;
        while (recv(c, &ch, 1, 0) == 1) {
            if (ch == '\n') return true;
            if (ch != '\r') line += ch;
        }
        return false;
    }

    explicit FtpServer(std::string content) : file(std::move(content)) {
        listener = Listen(port);
        thread = std::thread([this] {
            int c;
            while ((c = accept(listener, nullptr, nullptr)) >= 0) {
                Session(c);
                close(c);
            }
        });
    }
    void Session(int c) {
        Say(c, "220 ready");
        std::uint64_t offset = 0;
        int data = -1;
        std::string line;
        while (ReadLine(c, line)) {
            const std::string verb = line.substr(0, line.find(' '));
            const std::string arg = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
            // Held for the whole command, including the data transfer in RETR, so a reader of
            // `offsets` waits until a running transfer is over.
            std::lock_guard lock(mutex);
            if (verb == "USER")
                users.push_back(arg), Say(c, "331 password");
            else if (verb == "PASS")
                passwords.push_back(arg), Say(c, "230 in");
            else if (verb == "PWD")
                Say(c, "257 \"/\"");
            else if (verb == "TYPE")
                Say(c, "200 ok");
            else if (verb == "SIZE")
                Say(c, "213 " + std::to_string(file.size()));
            else if (verb == "MDTM")
                Say(c, "213 20261224100000");
            else if (verb == "REST")
                offset = std::stoull(arg), Say(c, "350 ok");
            else if (verb == "EPSV") {
                int dataPort = 0;
                data = Listen(dataPort);
                Say(c, "229 Entering Extended Passive Mode (|||" + std::to_string(dataPort) + "|)");
            } else if (verb == "RETR" && data >= 0) {
                offsets.push_back(offset);
                Say(c, "150 sending");
                const int d = accept(data, nullptr, nullptr);
                // With a 10-byte file and "REST 4", this sends the 6 bytes from index 4 on.
                // Closing the data socket then marks the end of the file for the client.
                send(d, file.data() + offset, file.size() - offset, MSG_NOSIGNAL);
                close(d);
                close(data);
                data = -1;
                Say(c, "226 done");
            } else if (verb == "QUIT") {
                Say(c, "221 bye");
                return;
            } else
                Say(c, "502 no");
        }
    }
    std::string Url(const std::string& path) const {
        return "ftp://127.0.0.1:" + std::to_string(port) + path;
    }
    // A client that is still connected keeps the thread in Session and the join waiting, so
    // clients have to be finished first.
    ~FtpServer() {
        shutdown(listener, SHUT_RDWR);  // ends the accept; the socket is closed once the thread is done
        thread.join();
        close(listener);
    }
};

}  // namespace testing_support
