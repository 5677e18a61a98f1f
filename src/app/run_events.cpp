#include "app/run_events.h"

#include <cerrno>
#include <cstring>

namespace app {

RunEvents::~RunEvents() {
    if (m_out && m_out != stdout) std::fclose(m_out);
}

bool RunEvents::Open(const std::string& path, std::string& error) {
    m_out = path == "-" ? stdout : std::fopen(path.c_str(), "w");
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
