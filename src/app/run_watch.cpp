/*
 * Listens to the engine log from construction to destruction, echoes it to stderr and turns errors
 * into events. Script errors, first-scene errors and failed updates also reach Fail, which under
 * strict stores the first reason and raises the run's stop flag. Log messages can arrive on worker
 * threads, so printing and the stored reason share a mutex, while the first-scene flag and the
 * stop flag are atomic.
 */
#include "app/run_watch.h"

#include <cstdio>

#include "app/run_events.h"

namespace app {
namespace {

bool IsError(engine::LogType type) {
    return type == engine::LogType::Error || type == engine::LogType::Exception ||
           type == engine::LogType::Assert;
}

}  // namespace

bool IsLuaError(std::string_view message) {
    // Only the start of the message counts: "Lua: x" matches, "in Lua: x" does not.
    return message.starts_with("Lua error: ") || message.starts_with("Lua: ");
}

RunWatch::RunWatch(Settings settings, std::atomic<bool>& stop) : m_settings(settings), m_stop(stop) {
    // The listener captures this object, so the destructor has to remove it by the id kept here.
    m_listener = engine::EngineLog::AddThreadedListener(
        [this](engine::LogType type, std::string_view message, std::string_view stackTrace) {
            OnLog(type, message, stackTrace);
        });
}

RunWatch::~RunWatch() {
    engine::EngineLog::RemoveListener(m_listener);
}

void RunWatch::OnLog(engine::LogType type, std::string_view message, std::string_view stackTrace) {
    const bool error = IsError(type);
    if (error || !m_settings.quiet) {
        // The lock covers the printing alone. Fail takes the same mutex, which is not recursive,
        // so holding it further would deadlock.
        std::lock_guard lock(m_mutex);
        // A string_view need not end in a null character, so its length is passed along.
        std::fprintf(stderr, "[%s] %.*s\n", engine::LogTypeName(type), static_cast<int>(message.size()),
                     message.data());
    }
    if (!error) return;
    const bool lua = IsLuaError(message);
    // A script error stays "lua" even during the first scene; other errors are "scene" until
    // FirstSceneStarted and "log" afterwards.
    const bool scene = !lua && m_firstScene;
    if (m_settings.events) {
        nlohmann::ordered_json fields = {{"kind", lua     ? "lua"
                                                  : scene ? "scene"
                                                          : "log"},
                                         {"type", engine::LogTypeName(type)},
                                         {"message", message}};
        if (!stackTrace.empty()) fields["trace"] = stackTrace;
        m_settings.events->Write("error", fields);
    }
    // Errors of kind "log" take neither branch: they are reported but do not stop a strict run.
    if (lua)
        Fail(std::string(message));
    else if (scene)
        Fail("the first scene failed: " + std::string(message));
}

void RunWatch::UpdateFailed(const std::string& message) {
    {
        std::lock_guard lock(m_mutex);
        std::fprintf(stderr, "gamehost: the update failed and offers a retry: %s\n", message.c_str());
    }
    if (m_settings.events) m_settings.events->Write("error", {{"kind", "update"}, {"message", message}});
    Fail("the update failed: " + message);
}

void RunWatch::Fail(const std::string& reason) {
    if (!m_settings.strict) return;
    std::lock_guard lock(m_mutex);
    // Later failures do not replace the first. The reason is stored before the flag is raised, so
    // whoever sees the stop caused here can read why.
    if (m_failure.empty()) m_failure = reason;
    m_stop = true;
}

std::string RunWatch::failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

}  // namespace app
