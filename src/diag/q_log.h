#pragma once
// The log facility: a component of the first scene that records every engine log message, from the main
// thread and from worker threads, as a LogData and hands it to its outputs (one log file).
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "diag/log_data.h"
#include "engine/component.h"
#include "engine/engine_log.h"

namespace host {

class QLog : public engine::Component {
  public:
    // Logs `info` as an engine error when `condition` is false.
    static void Assert(bool condition, std::string_view info);
    static LogLevel LevelOf(engine::LogType type);

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

    const std::vector<std::unique_ptr<ILogOutput>>& logOutputList() const { return m_sink->outputs; }
    std::thread::id mainThreadID() const { return m_sink->mainThreadID; }

  private:
    // Shared with the log listeners, so a message in flight on a worker thread never outlives its outputs.
    struct Sink {
        std::thread::id mainThreadID;
        std::vector<std::unique_ptr<ILogOutput>> outputs;
        void Output(engine::LogType type, std::string_view message, std::string_view stackTrace);
    };

    std::shared_ptr<Sink> m_sink = std::make_shared<Sink>();
    int m_mainListener = 0;
    int m_threadedListener = 0;
};

// Registers "QLog" with the component registry.
void RegisterDiagComponents();

}  // namespace host
