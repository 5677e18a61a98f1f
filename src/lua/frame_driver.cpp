/*
 * Holds three Lua functions taken from the start-up module and calls them from the engine's frame
 * callbacks. Attach keeps all three or none, and it must succeed before Update and LateUpdate
 * reach a script; Detach releases them.
 */
#include "lua/frame_driver.h"

#include <algorithm>

#include "engine/engine_log.h"
#include "engine/time.h"
#include "lua/state.h"

namespace lua {

bool FrameDriver::Attach(State& state) {
    const Table layer = state.LoadedModule(kStartupModule);
    m_update = layer.Get<Function>("Update").value_or(Function());
    m_lateUpdate = layer.Get<Function>("LateUpdate").value_or(Function());
    m_fixedUpdate = layer.Get<Function>("FixedUpdate").value_or(Function());
    m_fixedTime = 0;
    if (m_update && m_lateUpdate && m_fixedUpdate) return true;
    engine::EngineLog::Error("Lua: the frame driver needs a started state (State::Start)");
    Detach();
    return false;
}

void FrameDriver::Detach() {
    m_update.Release();
    m_lateUpdate.Release();
    m_fixedUpdate.Release();
}

void FrameDriver::Update() {
    const double delta = engine::Time::deltaTime();
    if (fixedDeltaTime > 0) {
        m_fixedTime += delta;
        int steps = 0;
        // The 1e-9 lets a step run when rounding leaves the sum just short of it. With a step of
        // 0.02, a delta of 0.05 runs two steps and carries 0.01 over to the next frame.
        while (m_fixedTime + 1e-9 >= fixedDeltaTime && steps < kMaxFixedSteps) {
            m_fixedUpdate.Call(fixedDeltaTime);
            m_fixedTime -= fixedDeltaTime;
            ++steps;
        }
        // A long frame drops the steps beyond the limit instead of catching up over many frames.
        m_fixedTime = std::min(m_fixedTime, fixedDeltaTime);
    }
    m_update.Call(delta, engine::Time::unscaledDeltaTime());
}

void FrameDriver::LateUpdate() {
    m_lateUpdate.Call();
}

}  // namespace lua
