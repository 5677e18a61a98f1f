#pragma once
// The events of a `gamehost run` as JSON lines, for tools and CI (`--json FILE`): one object per line
// with "event" (its kind), "time" (seconds since the run started) and the kind's own fields:
//
//   {"event":"start","time":0,"package":"out/app","version":"0.1"}
//   {"event":"window","time":1.2,"name":"资源更新界面","texts":[{"object":"title_Value","text":"..."}]}
//   {"event":"text","time":1.2,"object":"title_Value","text":"检查更新"}
//   {"event":"update","time":1.3,"state":"checking"}      (checking, downloading, prompt, failed, done)
//   {"event":"progress","time":1.4,"done":1024,"total":4096,"percent":25}
//   {"event":"answer","time":2.0,"answer":"yes"}
//   {"event":"error","time":2.1,"kind":"lua","message":"..."}   (lua, log, update, scene)
//   {"event":"end","time":6.0,"status":0,"reason":"seconds"}
//
// Any thread may write: errors of the engine log arrive from worker threads too.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace app {

class RunEvents {
  public:
    RunEvents() = default;
    ~RunEvents();
    RunEvents(const RunEvents&) = delete;
    RunEvents& operator=(const RunEvents&) = delete;

    // Opens `path` for writing ("-": stdout, whose other output then goes to stderr). False with
    // `error` when it cannot be written.
    bool Open(const std::string& path, std::string& error);
    bool toStdout() const { return m_toStdout; }

    // Writes {"event": event, "time": ..., fields...} as one line; nothing when not open.
    void Write(const std::string& event,
               const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());

  private:
    std::mutex m_mutex;
    std::FILE* m_out = nullptr;
    bool m_toStdout = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace app
