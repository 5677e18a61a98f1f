/*
 * Runs the game frame by frame over a tree of nodes and their components. Tick advances the clock,
 * calls the hooks and routines in a fixed order, then does the work that has to wait for the end
 * of the frame. Hooks may create or destroy objects while a list is being walked, so m_components
 * and m_routines are walked by index: a destroyed component leaves a null slot, a stopped routine
 * is only marked, and Tick removes both near its end. Immediate and deferred destruction share
 * DestroyNodeNow and DestroyComponentNow.
 */
#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "engine/hook_guard.h"
#include "engine/main_thread.h"

namespace engine {
namespace {
Engine* g_current = nullptr;
// Tolerance for time waits: ten steps of 0.1 add up to 0.9999999999999999 in doubles, and without
// it a wait until 1.0 would last one frame more.
constexpr double kTimeEpsilon = 1e-9;

// Whether a routine waiting on `wait` goes on in this phase of the frame (may throw: a predicate).
bool WaitIsOver(const WaitCondition& wait, const Clock& clock, bool endOfFrame) {
    using Kind = WaitCondition::Kind;
    switch (wait.kind) {
        case Kind::NextFrame:
            // A wait that holds frame 10 ends once frameCount is 11, not within frame 10 itself.
            return !endOfFrame && clock.frameCount > wait.frame;
        case Kind::EndOfFrame:
            return endOfFrame;
        case Kind::GameTime:
            return !endOfFrame && clock.time + kTimeEpsilon >= wait.until;
        case Kind::RealTime:
            return !endOfFrame && clock.realtime + kTimeEpsilon >= wait.until;
        case Kind::Predicate:
            return !endOfFrame && wait.predicate();
        case Kind::None:
            return !endOfFrame;
    }
    return false;
}
}  // namespace

// One started routine. It lives behind a unique_ptr because the promise keeps a pointer to state,
// which must not move when m_routines grows.
struct Engine::ScheduledRoutine {
    RoutineState state;
    Handle<Component> owner;
    // Compared but not dereferenced: it stays set after the component is gone, which tells a
    // routine whose owner died from one started without an owner.
    const Component* ownerKey = nullptr;
};

// Engines nest: the new one becomes current and remembers the one before, so they must be
// destroyed in reverse order of creation. The constructing thread becomes the main thread that
// Tick checks for.
Engine::Engine() : m_previous(g_current) {
    SetMainThread();
    g_current = this;
}

Engine::~Engine() {
    m_routines.clear();
    while (!m_roots.empty()) DestroyNodeNow(m_roots.back().get());
    g_current = m_previous;
}

Engine* Engine::Current() {
    return g_current;
}

// ---------------------------------------------------------------------------------------------- nodes

Node* Engine::CreateNode(std::string name, Node* parent) {
    std::unique_ptr<Node> node(new Node(*this, std::move(name)));
    Node* raw = node.get();
    m_roots.push_back(std::move(node));
    raw->m_scene = m_activeScene;
    if (parent) raw->SetParent(parent);
    return raw;
}

// Depth-first, parent before children. An inactive or destroyed node is skipped with its whole
// subtree.
static Node* FindIn(const std::vector<std::unique_ptr<Node>>& nodes, std::string_view name) {
    for (const auto& n : nodes) {
        if (n->IsDestroyed() || !n->activeInHierarchy()) continue;
        if (n->name() == name) return n.get();
        if (Node* found = FindIn(n->children(), name)) return found;
    }
    return nullptr;
}

Node* Engine::FindNode(std::string_view name) const {
    return FindIn(m_roots, name);
}

// Climbs to the root because DestroyScene looks at roots only; -1 matches no number from
// BeginScene, which start at 1.
void Engine::DontDestroyOnLoad(Node* node) {
    while (node->parent()) node = node->parent();
    node->SetSceneRecursive(-1);
}

int Engine::BeginScene() {
    m_activeScene = m_nextScene++;
    return m_activeScene;
}

void Engine::DestroyScene(int scene) {
    // Handles, not pointers: an OnDestroy may destroy another root of the scene at once.
    std::vector<Handle<Node>> doomed;
    for (const auto& n : m_roots)
        if (n->m_scene == scene) doomed.emplace_back(n.get());
    for (auto& n : doomed)
        if (Node* node = n.Get()) DestroyNodeNow(node);
}

// ---------------------------------------------------------------------------------------- destruction

void Engine::Destroy(Node* node) {
    // Queued as a handle, so a node that is queued twice or destroyed before the frame ends is
    // skipped later.
    if (node) m_pendingDestroy.emplace_back(node);
}
void Engine::Destroy(Component* component) {
    if (component) m_pendingDestroy.emplace_back(component);
}
void Engine::DestroyImmediate(Node* node) {
    if (node) DestroyNodeNow(node);
}
void Engine::DestroyImmediate(Component* component) {
    if (component) DestroyComponentNow(component);
}

void Engine::DestroyComponentNow(Component* c) {
    // Stops re-entry: a hook that destroys its own component again returns here, and the outer
    // call finishes the job.
    if (c->IsDestroyed() || c->m_destroying) return;
    c->m_destroying = true;
    Handle<Component> alive(c);
    if (c->m_wasActive) {
        c->m_wasActive = false;
        Guarded([c] { c->OnDisable(); }, [&] { return HookSite(alive.Get(), "OnDisable"); });
    }
    if (alive && c->m_awake)
        Guarded([c] { c->OnDestroy(); }, [&] { return HookSite(alive.Get(), "OnDestroy"); });
    if (!alive) return;  // OnDestroy destroyed it already
    // Matches routines by address, so it must run before the component is freed; afterwards a new
    // component could get the same address.
    StopRoutines(c);
    Unregister(c);
    c->ClearHandles();
    auto& list = c->m_node->m_components;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) {
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
    }
}

void Engine::DestroyNodeNow(Node* node) {
    if (node->IsDestroyed() || node->m_destroying) return;
    node->m_destroying = true;
    Handle<Node> alive(node);
    // Components first (their OnDestroy may still look at children), then the children. Handles, not
    // pointers: an OnDestroy may destroy a sibling component or node at once.
    std::vector<Handle<Component>> components;
    for (const auto& c : node->m_components) components.emplace_back(c.get());
    for (auto& c : components) {
        // A hook may destroy an ancestor, which frees this node too; from then on node must not be
        // touched.
        if (!alive) return;
        if (Component* component = c.Get()) DestroyComponentNow(component);
    }
    std::vector<Handle<Node>> children;
    for (const auto& child : node->m_children) children.emplace_back(child.get());
    for (auto& child : children) {
        if (!alive) return;
        if (Node* n = child.Get()) DestroyNodeNow(n);
    }
    if (!alive) return;
    node->ClearHandles();
    // Looked up only now, as a hook may have moved the node to another parent.
    auto& from = node->m_parent ? node->m_parent->m_children : m_roots;
    auto it = std::find_if(from.begin(), from.end(), [node](const auto& n) { return n.get() == node; });
    if (it != from.end()) {
        std::unique_ptr<Node> owned = std::move(*it);
        from.erase(it);
    }
}

void Engine::Register(Component* component) {
    component->m_slot = m_components.size();
    m_components.push_back(component);
    m_pendingStart.emplace_back(component);
}

void Engine::Unregister(Component* component) {
    if (component->m_slot < m_components.size() && m_components[component->m_slot] == component) {
        // Nulled, not erased: erasing would shift later components under a RunHook loop, and one
        // would miss its hook.
        m_components[component->m_slot] = nullptr;
        ++m_holes;
    }
    component->m_running = false;
}

void Engine::Compact() {
    if (m_holes == 0) return;
    // Closes the gaps in order: A, null, B becomes A, B, and B's slot goes from 2 to 1.
    size_t out = 0;
    for (Component* c : m_components) {
        if (!c) continue;
        c->m_slot = out;
        m_components[out++] = c;
    }
    m_components.resize(out);
    m_holes = 0;
}

void Engine::RunDeferredDestroys() {
    // Repeats until nothing is queued, since an OnDestroy may call Destroy again; the swap keeps
    // such additions out of the batch being walked.
    while (!m_pendingDestroy.empty()) {
        std::vector<Handle<Object>> batch;
        batch.swap(m_pendingDestroy);
        for (auto& h : batch) {
            Object* o = h.Get();
            if (!o) continue;
            if (auto* n = dynamic_cast<Node*>(o))
                DestroyNodeNow(n);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
        }
    }
}

// --------------------------------------------------------------------------------------------- frames

void Engine::RunStarts() {
    std::vector<Handle<Component>> pending;
    // Components registered during a Start land in the fresh list and wait for the next frame.
    pending.swap(m_pendingStart);
    for (auto& h : pending) {
        Component* c = h.Get();
        if (!c || c->m_started) continue;
        if (!c->m_awake || !c->isActiveAndEnabled()) {
            m_pendingStart.push_back(h);  // starts once it is awake, enabled and active
            continue;
        }
        c->m_started = true;
        if (!Guarded([c] { c->Start(); }, [&] { return HookSite(h.Get(), "Start"); }) && h) {
            c->SetEnabled(false);  // a component that failed to start stays off
            continue;
        }
        if (h) c->RefreshRunning();
    }
}

void Engine::Tick(double seconds) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    if (m_hasQuit) return;
    m_clock.Advance(seconds < 0 ? 0 : seconds);
    RunStarts();
    RunHook(&Component::Update, "Update");
    RunRoutines(false);
    RunHook(&Component::LateUpdate, "LateUpdate");
    RunRoutines(true);
    std::vector<std::function<void()>> actions;
    actions.swap(m_endOfFrameActions);
    for (auto& action : actions) Guarded(action, [] { return std::string("end-of-frame action"); });
    // After the actions, so what they pass to Destroy still goes this frame, and before the
    // cleanup below, so routines stopped by a destroy leave in the same Tick.
    RunDeferredDestroys();
    std::erase_if(m_routines, [](const auto& r) { return r->state.finished; });
    Compact();
    if (m_quitRequested) DispatchQuit();
}

void Engine::RunHook(void (Component::*hook)(), const char* name) {
    for (size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i];
        if (!c || !c->m_running) continue;
        // A hook that destroyed its component at once has emptied its slot.
        Guarded(
            [c, hook] { (c->*hook)(); },
            [&] { return HookSite(i < m_components.size() && m_components[i] == c ? c : nullptr, name); });
    }
}

int64_t Engine::Run(RunLimits limits) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    int64_t frames = 0;
    while (!m_hasQuit) {
        if (limits.frames >= 0 && frames >= limits.frames) break;
        const auto frameStart = Clock::now();
        if (limits.seconds >= 0 &&
            std::chrono::duration<double>(frameStart - start).count() >= limits.seconds)
            break;
        // The quit flag does not break the loop: the frame below still runs in full, and its Tick
        // dispatches the quit.
        if (limits.quit && limits.quit->load()) RequestQuit();
        const int fps = Application::targetFrameRate();
        double dt = std::chrono::duration<double>(frameStart - last).count();
        // The first frame has no earlier one to measure from, so it gets the nominal step, such as
        // 1/50 = 0.02 s at 50 fps, or zero without a target rate.
        if (frames == 0) dt = fps > 0 ? 1.0 / fps : 0;
        last = frameStart;
        Tick(dt);
        ++frames;
        if (fps > 0) std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1.0 / fps));
    }
    return frames;
}

// --------------------------------------------------------------------------------- application events

void Engine::SetApplicationPaused(bool paused) {
    Application::SetPaused(paused);
    // Reaches disabled components too: only m_awake counts here, not m_running.
    for (size_t i = 0; i < m_components.size(); ++i)
        if (Component* c = m_components[i]; c && c->m_awake)
            Guarded([c, paused] { c->OnApplicationPause(paused); },
                    [&] { return HookSite(m_components[i] == c ? c : nullptr, "OnApplicationPause"); });
}

void Engine::RaiseLowMemory() {
    Application::RaiseLowMemory();
}

void Engine::DispatchQuit() {
    for (size_t i = 0; i < m_components.size(); ++i)
        if (Component* c = m_components[i]; c && c->m_awake)
            Guarded([c] { c->OnApplicationQuit(); },
                    [&] { return HookSite(m_components[i] == c ? c : nullptr, "OnApplicationQuit"); });
    Application::RaiseQuitting();
    m_hasQuit = true;
}

// ------------------------------------------------------------------------------------------- routines

RoutineId Engine::StartRoutine(Component* owner, Routine routine) {
    // Id 0 means nothing was scheduled; real ids start at 1.
    if (routine.done()) return 0;
    auto scheduled = std::make_unique<ScheduledRoutine>();
    ScheduledRoutine* r = scheduled.get();
    r->state.id = m_nextRoutineId++;
    r->state.top = std::move(routine);
    r->state.leaf = r->state.top.handle();
    r->state.leaf.promise().state = &r->state;
    r->owner = Handle<Component>(owner);
    r->ownerKey = owner;
    r->state.owned = owner != nullptr;
    r->state.owner = r->owner;
    // Stored before the first step, so that a StopRoutines call made inside that step finds it.
    m_routines.push_back(std::move(scheduled));
    const RoutineId id = r->state.id;
    r->state.leaf.resume();  // the first step runs at once
    return id;
}

void Engine::StopRoutine(RoutineId id) {
    for (auto& r : m_routines)
        if (r->state.id == id) r->state.finished = true;
}

// A null owner stops the routines started without one.
void Engine::StopRoutines(const Component* owner) {
    for (auto& r : m_routines)
        if (r->ownerKey == owner) r->state.finished = true;
}

void Engine::RunRoutines(bool endOfFrame) {
    // Routines started by a step are appended and reached in this same pass, after their first
    // step has run in StartRoutine.
    for (size_t i = 0; i < m_routines.size(); ++i) {
        ScheduledRoutine* r = m_routines[i].get();
        RoutineState& s = r->state;
        if (s.finished) continue;
        if (r->ownerKey && !r->owner) {
            s.finished = true;
            continue;
        }
        bool ready = false;
        const bool checked = Guarded([&] { ready = WaitIsOver(s.wait, m_clock, endOfFrame); },
                                     [&] { return RoutineSite(&s, "routine wait"); });
        // A predicate that threw ends its routine, or it could throw again every frame.
        if (!checked) s.finished = true;
        if (!ready || s.finished) continue;
        // Reset before resuming: done afterwards, it would wipe the wait the step has just asked
        // for.
        s.wait = {};
        s.leaf.resume();
    }
}

}  // namespace engine
