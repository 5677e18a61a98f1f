#include "sdk/alarm_clock_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "engine/engine_log.h"
#include "engine/time.h"

namespace host {
namespace {

// A correction below this many seconds catches up; a larger one jumps.
constexpr double kCatchUpWindow = 30;

// Runs one alarm's handler; whatever it throws stays with that alarm.
void Ring(const std::string& key, AlarmClockItem& item) {
    try {
        item.DoRinging();
    } catch (const std::exception& e) {
        engine::EngineLog::Warning("AlarmClockManager alarm " + key + " failed: " + e.what());
    } catch (...) {
        engine::EngineLog::Warning("AlarmClockManager alarm " + key + " failed");
    }
}

}  // namespace

bool AlarmClockManager::SetStartTime(double startTime) {
    // The clock counts whole seconds in an int; one more second must still fit.
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = static_cast<double>(std::numeric_limits<int>::max()) - kCatchUpWindow;
    if (!std::isfinite(startTime) || startTime < kLowest || startTime >= kHighest) {
        engine::EngineLog::Warning("AlarmClockManager.SetStartTime refuses " + std::to_string(startTime));
        return false;
    }
    const double difference = startTime - m_time;
    if (m_bStart && difference >= 0 && difference < kCatchUpWindow) {
        m_elapse = difference;
        // From inside an alarm's handler the catch-up waits for the next frame.
        if (!m_bCalc) RunTicks();
    } else {
        const double whole = std::floor(startTime);
        m_time = static_cast<int>(whole);
        m_elapse = startTime - whole;
    }
    m_bStart = true;
    m_lastCalcTime = engine::Time::realtimeSinceStartup();
    return true;
}

void AlarmClockManager::Update() {
    if (!m_bStart) return;
    const double now = engine::Time::realtimeSinceStartup();
    m_elapse += now - m_lastCalcTime;
    m_lastCalcTime = now;
    RunTicks();
}

void AlarmClockManager::RunTicks() {
    if (m_elapse < 1) return;
    const double whole = std::floor(m_elapse);
    // Past the clock's range the clock stops at its end instead of wrapping.
    const double room = static_cast<double>(std::numeric_limits<int>::max()) - m_time;
    const int seconds = static_cast<int>(std::min(whole, room));
    m_elapse -= whole;
    if (seconds > 0) Tick(seconds);
}

void AlarmClockManager::Tick(int seconds) {
    m_bCalc = true;
    const double end = static_cast<double>(m_time) + seconds;
    // Due: everything up to the new time, including alarms set at or before the old one.
    std::vector<std::pair<double, std::string>> due;
    for (const auto& [key, item] : m_acDic)
        if (item->Time() <= end) due.emplace_back(item->Time(), key);
    std::sort(due.begin(), due.end());
    m_time = static_cast<int>(end);
    for (const auto& [time, key] : due) {
        auto it = m_acDic.find(key);
        if (it != m_acDic.end()) Ring(key, *it->second);
    }
    for (const auto& [time, key] : due) {
        auto it = m_acDic.find(key);
        if (it == m_acDic.end()) continue;
        it->second->Dispose();
        m_acDic.erase(it);
    }
    m_bCalc = false;
    for (const std::string& key : m_waitRemoveList) {
        auto it = m_acDic.find(key);
        if (it == m_acDic.end()) continue;
        it->second->Dispose();
        m_acDic.erase(it);
    }
    m_waitRemoveList.clear();
    for (auto& [key, item] : m_waitAddDic) {
        auto it = m_acDic.find(key);
        if (it != m_acDic.end()) it->second->Dispose();
        m_acDic[key] = std::move(item);
    }
    m_waitAddDic.clear();
}

void AlarmClockManager::RemoveACItem(const std::string& acKey) {
    if (auto it = m_waitAddDic.find(acKey); it != m_waitAddDic.end()) {
        it->second->Dispose();
        m_waitAddDic.erase(it);
    }
    auto it = m_acDic.find(acKey);
    if (it == m_acDic.end()) return;
    if (m_bCalc) {
        m_waitRemoveList.push_back(acKey);
    } else {
        it->second->Dispose();
        m_acDic.erase(it);
    }
}

void AlarmClockManager::AddACTime(const std::string& acKey, const AlarmClockItem& acItem) {
    RemoveACItem(acKey);
    auto item = std::make_unique<AlarmClockItem>(acItem);
    if (m_bCalc)
        m_waitAddDic[acKey] = std::move(item);
    else
        m_acDic[acKey] = std::move(item);
}

bool AlarmClockManager::HasACItem(const std::string& acKey) const {
    return m_acDic.count(acKey) || m_waitAddDic.count(acKey);
}

}  // namespace host
