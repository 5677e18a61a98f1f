/*
 * Registers a listener with the engine log on construction and removes it on destruction, keeping
 * a copy of each line in between. Lines may arrive on other threads while a test is reading, so
 * access to them goes through one mutex. Queries match substrings, not whole messages.
 */
#pragma once
// Captures the engine log for a test's lifetime so it can assert on the fixed texts.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine_log.h"

namespace testing_support {

class LogCapture {
  public:
    struct Line {
        engine::LogType type;
        std::string message;
        std::string stackTrace;
    };

    // The current output setting is saved before it is switched off, so the destructor can put
    // back whatever was set before.
    explicit LogCapture(bool quiet = true) : m_wasOutput(engine::EngineLog::DefaultOutput()) {
        if (quiet) engine::EngineLog::SetDefaultOutput(false);
        m_id = engine::EngineLog::AddThreadedListener(
            [this](engine::LogType type, std::string_view message, std::string_view stackTrace) {
                std::lock_guard lock(m_mutex);
                m_lines.push_back({type, std::string(message), std::string(stackTrace)});
            });
    }
    ~LogCapture() {
        // The listener holds `this`, so it is removed before the members it writes to are
        // destroyed.
        engine::EngineLog::RemoveListener(m_id);
        engine::EngineLog::SetDefaultOutput(m_wasOutput);
    }

    // Returns a copy, so the caller can walk it while new lines arrive.
    std::vector<Line> lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Number of lines whose message contains `text`.
    int Count(const std::string& text) const {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count_if(m_lines.begin(), m_lines.end(), [&](const Line& l) {
            return l.message.find(text) != std::string::npos;
        }));
    }
    bool Has(const std::string& text) const { return Count(text) > 0; }
    int Errors() const {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count_if(m_lines.begin(), m_lines.end(), [](const Line& l) {
            return l.type == engine::LogType::Error || l.type == engine::LogType::Exception;
        }));
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    int m_id = 0;
    bool m_wasOutput;
};

}  // namespace testing_support
