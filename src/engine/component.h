#pragma once
// Base of everything attached to a node.
//
// Hooks, in the order the engine calls them: Awake (inside AddComponent), OnEnable (when it becomes active
// and enabled), Start (before its first Update), Update and LateUpdate (every frame while active and
// enabled), OnDisable, OnDestroy. OnApplicationPause and OnApplicationQuit reach every live component.
#include <string>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class Node;
class Engine;

class Component : public Object {
  public:
    ~Component() override = default;

    Node& node() const { return *m_node; }
    const std::string& name() const;
    Engine& engine() const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on a node that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Starts a routine owned by this component: its first step runs at once, and it ends when the
    // component is destroyed or the routine is stopped.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

  private:
    friend class Node;
    friend class Engine;
    void RefreshRunning();

    Node* m_node = nullptr;
    bool m_enabled = true;
    bool m_awake = false;
    bool m_started = false;
    bool m_wasActive = false;  // OnEnable has run without a matching OnDisable
    bool m_running = false;    // started, enabled and active: Update runs
    size_t m_slot = 0;         // index in the engine's component list
};

}  // namespace engine
