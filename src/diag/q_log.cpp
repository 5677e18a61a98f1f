/*
 * Takes messages from the engine log and passes them to a list of outputs. Awake creates the file
 * output and subscribes two listeners; both deliver into the shared Sink, which builds one LogData
 * per output. OnApplicationQuit and OnDestroy both close the outputs, which works because the file
 * output ignores a repeated Close.
 */
#include "diag/q_log.h"

#include "diag/q_file_log_output.h"
#include "engine/application.h"
#include "engine/component_registry.h"

namespace host {

void QLog::Assert(bool condition, std::string_view info) {
    if (!condition) engine::EngineLog::Error(info);
}

LogLevel QLog::LevelOf(engine::LogType type) {
    switch (type) {
        case engine::LogType::Log:
            return LogLevel::LOG;
        case engine::LogType::Warning:
            return LogLevel::WARNING;
        case engine::LogType::Assert:
            return LogLevel::ASSERT;
        case engine::LogType::Error:
        case engine::LogType::Exception:
            return LogLevel::ERROR;
    }
    return LogLevel::LOG;
}

void QLog::Awake() {
    // The main-thread event carries main-thread messages, the threaded event every thread's; each handler
    // keeps only its side, so every message is recorded exactly once.
    m_sink->mainThreadID = std::this_thread::get_id();
    auto file = std::make_unique<QFileLogOutput>(engine::Application::persistentDataPath());
    // Copied out because `file` is empty after the move; it is reported at the end, with the
    // listeners already in place.
    const std::string error = file->error();
    m_sink->outputs.push_back(std::move(file));
    // The thread id and the outputs are set before subscribing, because a handler may run on a
    // worker thread as soon as it is added.
    m_mainListener =
        engine::EngineLog::AddMainThreadListener([sink = m_sink](auto type, auto message, auto trace) {
            if (std::this_thread::get_id() == sink->mainThreadID) sink->Output(type, message, trace);
        });
    m_threadedListener =
        engine::EngineLog::AddThreadedListener([sink = m_sink](auto type, auto message, auto trace) {
            if (std::this_thread::get_id() != sink->mainThreadID) sink->Output(type, message, trace);
        });
    if (!error.empty()) engine::EngineLog::Exception(error);
}

void QLog::Sink::Output(engine::LogType type, std::string_view message, std::string_view stackTrace) {
    for (auto& output : outputs)
        output->Log(LogData{std::string(message), std::string(stackTrace), LevelOf(type)});
}

void QLog::OnDestroy() {
    // Unsubscribe before closing, so that messages stop arriving first; a handler still running
    // keeps the sink alive through its own shared_ptr, and the closed file output drops its
    // record.
    engine::EngineLog::RemoveListener(m_mainListener);
    engine::EngineLog::RemoveListener(m_threadedListener);
    for (auto& output : m_sink->outputs) output->Close();
}

void QLog::OnApplicationQuit() {
    for (auto& output : m_sink->outputs) output->Close();
}

void RegisterDiagComponents() {
    engine::ComponentRegistry::Register<QLog>("QLog");
}

}  // namespace host
