#pragma once
// An HTTP server on 127.0.0.1, port 0, that records the Range header of every request by path, with a
// large thread pool and listen backlog for tests that open many transfers at once. Routes go on `server`
// (or through Serve) before Start.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "support/start_on_loopback.h"

namespace testing_support {

struct RecordingHttpServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> requests;  // path, Range header
    std::vector<std::pair<std::string, std::string>> ifRanges;  // path, If-Range header

    RecordingHttpServer() {
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server.set_keep_alive_max_count(1);
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            requests.emplace_back(req.path, req.get_header_value("Range"));
            ifRanges.emplace_back(req.path, req.get_header_value("If-Range"));
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    void Start() {
        port = StartOnLoopback(server, thread, 64);  // a burst of transfers is not dropped
        ASSERT_GT(port, 0);
    }
    // Serves fixed content with an ETag (byte ranges answered by the server).
    void Serve(const std::string& path, const std::string& body, std::string etag = "\"v1\"") {
        server.Get(path, [&body, etag](const httplib::Request&, httplib::Response& res) {
            res.set_header("ETag", etag);
            res.set_content(body, "application/octet-stream");
        });
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    std::vector<std::string> IfRangesOf(const std::string& path) {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& [p, ifRange] : ifRanges)
            if (p == path) out.push_back(ifRange);
        return out;
    }
    std::vector<std::string> RangesOf(const std::string& path) {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& [p, range] : requests)
            if (p == path) out.push_back(range);
        return out;
    }
    ~RecordingHttpServer() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
};

}  // namespace testing_support
