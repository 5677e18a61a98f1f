#include "app/run_events.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

RunEvents::~RunEvents() {
    if (m_out) std::fclose(m_out);
}

// On stdout the events get the stream to themselves: whatever else the run prints there (the scripts'
// print) goes to stderr instead, so every line of stdout parses.
bool RunEvents::Open(const std::string& path, std::string& error) {
    if (path == "-") {
        std::fflush(stdout);
        const int events = dup(STDOUT_FILENO);
        if (events >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) >= 0) m_out = fdopen(events, "w");
        m_toStdout = m_out != nullptr;
    } else {
        m_out = std::fopen(path.c_str(), "w");
    }
    if (m_out) return true;
    error = "cannot write the events file " + path + ": " + std::strerror(errno);
    return false;
}

void RunEvents::Write(const std::string& event, const nlohmann::ordered_json& fields) {
    if (!m_out) return;
    nlohmann::ordered_json line = {{"event", event}};
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    line["time"] = static_cast<double>(static_cast<long long>(seconds * 1000)) / 1000;
    for (const auto& [key, value] : fields.items()) line[key] = value;
    // Texts of content and messages of servers may hold invalid UTF-8: replaced, never thrown.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::lock_guard lock(m_mutex);
    std::fwrite(text.data(), 1, text.size(), m_out);
    std::fflush(m_out);
}

}  // namespace app
