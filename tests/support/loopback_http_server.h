#pragma once
// An HTTP(S) server on 127.0.0.1 and a port of the system's choosing, run on its own thread. Routes go on
// `server` before Start.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/start_on_loopback.h"

namespace testing_support {

struct LoopbackServer {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    explicit LoopbackServer(std::unique_ptr<httplib::Server> s = std::make_unique<httplib::Server>())
        : server(std::move(s)) {}
    void Start() {
        server->set_keep_alive_max_count(1);  // one response per connection: stop() waits for no idle client
        port = StartOnLoopback(*server, thread);
        ASSERT_GT(port, 0);
    }
    std::string Url(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port) + path;
    }
    ~LoopbackServer() {
        server->stop();
        if (thread.joinable()) thread.join();
    }
};

}  // namespace testing_support
