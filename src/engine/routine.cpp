/*
 * Links nested routines into one chain and prepares their waits. The chain's shared RoutineState
 * records in `leaf` which coroutine to resume: awaiting a routine moves it down to the child, and
 * the child's end moves it back to the parent.
 */
#include "engine/routine.h"

#include <exception>
#include <string>

#include "engine/component.h"
#include "engine/engine_log.h"
#include "engine/hook_guard.h"
#include "engine/time.h"

namespace engine {

// Returning the child's handle starts it at once, within the same resume, instead of a frame
// later.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    RoutineState* state = parent.promise().state;
    m_handle.promise().state = state;
    m_handle.promise().continuation = parent;
    state->leaf = m_handle;
    return m_handle;
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        p.state->leaf = p.continuation;
        return p.continuation;
    }
    // Only the outermost routine has no continuation, so its end finishes the whole chain.
    p.state->finished = true;
    return std::noop_coroutine();
}

std::string RoutineSite(const RoutineState* state, std::string_view what) {
    if (!state || !state->owned) return std::string(what);
    return HookSite(state->owner.Get(), what);
}

void Routine::promise_type::unhandled_exception() {
    Guarded([] { throw; }, [this] { return RoutineSite(state, "routine"); });
}

void ConditionAwaiter::await_suspend(Routine::Handle h) {
    WaitCondition& wait = h.promise().state->wait;
    // Durations become absolute times here: WaitForSeconds{0.5} awaited at game time 10 waits
    // until 10.5.
    wait = std::move(condition);
    switch (wait.kind) {
        case WaitCondition::Kind::NextFrame:
        case WaitCondition::Kind::EndOfFrame:
            wait.frame = Time::frameCount();
            break;
        case WaitCondition::Kind::GameTime:
            wait.until += Time::time();
            break;
        case WaitCondition::Kind::RealTime:
            wait.until += Time::realtimeSinceStartup();
            break;
        default:
            break;
    }
}

}  // namespace engine
