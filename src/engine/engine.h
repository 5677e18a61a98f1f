#pragma once
// The engine: owns the scene's nodes and components, the clock and the routine scheduler, and runs frames.
//
// One frame (Tick): advance the clock; Start of new components; Update; routines; LateUpdate; end-of-frame
// waits; deferred destroys. Tests drive frames with Step(seconds) on a manual clock; the executable runs
// frames in real time at the target frame rate with Run().
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/node.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace engine {

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the last one created and not yet destroyed).
    static Engine* Current();

    Clock& clock() { return m_clock; }
    const Clock& clock() const { return m_clock; }

    // Nodes.
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // First active node with this name, searching the whole scene depth-first.
    Node* FindNode(std::string_view name) const;
    const std::vector<std::unique_ptr<Node>>& roots() const { return m_roots; }
    // Marks a root node (and its tree) to survive scene loads.
    void DontDestroyOnLoad(Node* node);

    // Destruction: Destroy takes effect at the end of the frame, DestroyImmediate at once.
    void Destroy(Node* node);
    void Destroy(Component* component);
    void DestroyImmediate(Node* node);
    void DestroyImmediate(Component* component);
    // Destroys every root node of the given scene (not the surviving ones).
    void DestroyScene(int scene);
    // A fresh scene handle for nodes created from now on.
    int BeginScene();
    int activeScene() const { return m_activeScene; }
    void SetActiveScene(int scene) { m_activeScene = scene; }

    // Frames.
    void Tick(double seconds);
    void Step(double seconds) { Tick(seconds); }
    struct RunLimits {
        int64_t frames = -1;                      // stop after this many frames (-1: no limit)
        double seconds = -1;                      // stop after this much real time (-1: no limit)
        const std::atomic<bool>* quit = nullptr;  // when set (a signal handler), the application quits
    };
    // Runs frames in real time at the application's target frame rate until the application quits or a
    // limit is reached. Returns the number of frames run.
    int64_t Run(RunLimits limits);

    // Application events.
    void SetApplicationPaused(bool paused);
    void RaiseLowMemory();
    // Called by Application::Quit: OnApplicationQuit reaches every component at the end of this frame.
    void RequestQuit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }
    bool hasQuit() const { return m_hasQuit; }

    // Routines (normally started through Component::StartRoutine).
    RoutineId StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component* owner);
    size_t routineCount() const { return m_routines.size(); }

    // Runs `action` on the main thread at the end of the current frame (or the next, from a frame phase
    // that already passed).
    void AtEndOfFrame(std::function<void()> action) { m_endOfFrameActions.push_back(std::move(action)); }

  private:
    friend class Node;
    friend class Component;
    struct ScheduledRoutine;

    void Register(Component* component);
    void Unregister(Component* component);
    void DestroyNodeNow(Node* node);
    void DestroyComponentNow(Component* component);
    void RunStarts();
    // Runs `hook` of every running component, each behind the frame's exception boundary.
    void RunHook(void (Component::*hook)(), const char* name);
    void RunRoutines(bool endOfFrame);
    void RunDeferredDestroys();
    void Compact();
    void DispatchQuit();

    Clock m_clock;
    std::vector<std::unique_ptr<Node>> m_roots;
    std::vector<Component*> m_components;  // every live component; destroyed slots become null
    size_t m_holes = 0;
    std::vector<Handle<Component>> m_pendingStart;
    std::vector<Handle<Object>> m_pendingDestroy;
    std::vector<std::function<void()>> m_endOfFrameActions;
    std::vector<std::unique_ptr<ScheduledRoutine>> m_routines;
    RoutineId m_nextRoutineId = 1;
    int m_activeScene = 0;
    int m_nextScene = 1;
    bool m_quitRequested = false;
    bool m_hasQuit = false;
    Engine* m_previous = nullptr;
};

}  // namespace engine
