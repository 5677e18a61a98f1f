#pragma once
// What `gamehost run` watches besides the UI. The engine log is echoed to stderr (only its errors under
// --quiet) and its errors written as events. For --strict it keeps the first failure that ends the run:
// a Lua error, a failed update (the update offers a retry), or an error while the first scene loads and
// runs its first frame. A failure sets the run's stop flag; the run then ends with status 1.
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/engine_log.h"

namespace app {

class RunEvents;

class RunWatch {
  public:
    struct Settings {
        bool quiet = false;
        bool strict = false;
        RunEvents* events = nullptr;  // null: no events
    };
    RunWatch(Settings settings, std::atomic<bool>& stop);
    ~RunWatch();
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

    // The first scene loaded and ran its first frame: later errors are no longer its failure.
    void FirstSceneStarted() { m_firstScene = false; }
    // The update offers a retry, showing `message`.
    void UpdateFailed(const std::string& message);

    // The failure that ended the run under --strict ("" when none).
    std::string failure() const;

  private:
    void OnLog(engine::LogType type, std::string_view message, std::string_view stackTrace);
    void Fail(const std::string& reason);

    Settings m_settings;
    std::atomic<bool>& m_stop;
    std::atomic<bool> m_firstScene{true};
    mutable std::mutex m_mutex;
    std::string m_failure;
    int m_listener = 0;
};

// Whether an engine-log message reports a failure of the scripts.
bool IsLuaError(std::string_view message);

}  // namespace app
