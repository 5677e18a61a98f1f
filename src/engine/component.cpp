/*
 * Keeps a component's enabled flag in step with its OnEnable and OnDisable hooks, and passes
 * routine calls to the engine with the component as owner.
 */
#include "engine/component.h"

#include "engine/engine.h"
#include "engine/hook_guard.h"
#include "engine/node.h"

namespace engine {

const std::string& Component::name() const {
    return m_node->name();
}
Engine& Component::engine() const {
    return m_node->engine();
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && m_node && m_node->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!m_awake || IsDestroyed()) return;
    const bool active = isActiveAndEnabled();
    // The hook may destroy this component, so the handle is asked afterwards before any member is
    // touched.
    Handle<Component> alive(this);
    if (active && !m_wasActive) {
        // Set before the hook runs: if OnEnable calls SetEnabled(false), the nested call sees true
        // here and runs OnDisable.
        m_wasActive = true;
        Guarded([this] { OnEnable(); }, [&] { return HookSite(alive.Get(), "OnEnable"); });
    } else if (!active && m_wasActive) {
        m_wasActive = false;
        Guarded([this] { OnDisable(); }, [&] { return HookSite(alive.Get(), "OnDisable"); });
    }
    if (alive) RefreshRunning();
}

void Component::RefreshRunning() {
    m_running = m_started && !IsDestroyed() && isActiveAndEnabled();
}

RoutineId Component::StartRoutine(Routine routine) {
    return engine().StartRoutine(this, std::move(routine));
}
void Component::StopRoutine(RoutineId id) {
    engine().StopRoutine(id);
}
void Component::StopAllRoutines() {
    engine().StopRoutines(this);
}

}  // namespace engine
