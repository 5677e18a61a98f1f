/*
 * Filters messages by debugLevel and puts a local time stamp before those it passes to the engine
 * log. The stamp is built only after the level check, so suppressed messages cost no formatting.
 */
#include "net/dbg.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "engine/engine_log.h"

namespace Zivu {
namespace {
// "[HH:MM:SS.mmm] " in local time.
std::string Head() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Keeps the part below one second: 12345678 ms since the epoch gives 678.
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&t, &local);
    // The head takes 15 characters plus the terminator, which fits in 24.
    char head[24];
    std::snprintf(head, sizeof head, "[%02d:%02d:%02d.%03d] ", local.tm_hour, local.tm_min, local.tm_sec, ms);
    return head;
}
}  // namespace

void Dbg::Info(std::string_view) {}
void Dbg::Debug(std::string_view message) {
    if (debugLevel <= 0) engine::EngineLog::Log(Head().append(message));
}
void Dbg::Warning(std::string_view message) {
    if (debugLevel <= 2) engine::EngineLog::Warning(Head().append(message));
}
void Dbg::Error(std::string_view message) {
    if (debugLevel <= 3) engine::EngineLog::Error(Head().append(message));
}

}  // namespace Zivu
