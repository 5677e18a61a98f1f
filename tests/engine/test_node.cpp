/*
 * Follows nodes and components through their lives: the order of hooks, activation, deferred and
 * immediate destruction, reparenting, and application events. Engine::Step drives a frame, in
 * which components start and update before pending destruction is carried out. Most checks compare
 * a trace of hook names written by a recording component, or ask a Handle, which reads empty once
 * its object is gone. A trace must be declared before its engine, because the engine's teardown
 * still calls hooks that write to it.
 */
#include "engine/node.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine.h"

namespace {
using namespace engine;

// Appends the name of each hook to a list owned by the test. Without a list it stays silent.
struct Recorder : Component {
    std::vector<std::string>* trace = nullptr;
    explicit Recorder(std::vector<std::string>* t = nullptr) : trace(t) {}
    void Say(const char* s) {
        if (trace) trace->push_back(s);
    }
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void Start() override { Say("Start"); }
    void Update() override { Say("Update"); }
    void LateUpdate() override { Say("LateUpdate"); }
    void OnDisable() override { Say("OnDisable"); }
    void OnDestroy() override { Say("OnDestroy"); }
};

TEST(Node, HookOrderAwakeInsideAddStartBeforeFirstUpdate) {
    std::vector<std::string> trace;  // outlives the engine, whose teardown still records
    Engine e;
    Node* n = e.CreateNode("n");
    n->AddComponent<Recorder>(&trace);
    // Both hooks have run by the time AddComponent returns, without a frame in between.
    EXPECT_EQ(trace, (std::vector<std::string>{"Awake", "OnEnable"}));
    e.Step(0.1);
    e.Step(0.1);
    // Start appears once, at the head of the first frame, and the second frame goes straight to
    // Update.
    EXPECT_EQ(trace, (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update", "LateUpdate", "Update",
                                               "LateUpdate"}));
}

TEST(Node, InactiveNodesDoNotUpdateAndStartWaitsUntilActive) {
    std::vector<std::string> trace;  // outlives the engine, whose teardown still records
    Engine e;
    Node* parent = e.CreateNode("p");
    Node* child = e.CreateNode("c", parent);
    parent->SetActive(false);
    // The child was never switched off itself; an inactive ancestor is enough.
    EXPECT_FALSE(child->activeInHierarchy());
    child->AddComponent<Recorder>(&trace);
    e.Step(0.1);
    // Awake runs even under an inactive parent, while OnEnable and Start are held back.
    EXPECT_EQ(trace, (std::vector<std::string>{"Awake"}));
    parent->SetActive(true);
    e.Step(0.1);
    EXPECT_EQ(trace, (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update", "LateUpdate"}));
}

TEST(Node, DestroyTakesEffectAtEndOfFrameAndHandlesReadEmpty) {
    std::vector<std::string> trace;  // outlives the engine, whose teardown still records
    Engine e;
    Node* parent = e.CreateNode("p");
    Node* child = e.CreateNode("c", parent);
    Handle<Recorder> rec(child->AddComponent<Recorder>(&trace));
    Handle<Node> hParent(parent), hChild(child);
    e.Step(0.1);
    // Drops the hooks of the first frame so that the next check sees only the frame of the
    // destruction.
    trace.clear();
    e.Destroy(parent);
    // Destroy only marks the parent, so its child is still reachable here.
    EXPECT_TRUE(hChild);
    e.Step(0.1);  // still updates this frame, destroyed at its end
    EXPECT_EQ(trace, (std::vector<std::string>{"Update", "LateUpdate", "OnDisable", "OnDestroy"}));
    EXPECT_FALSE(hParent);
    EXPECT_FALSE(hChild);
    EXPECT_FALSE(rec);
    EXPECT_EQ(e.FindNode("c"), nullptr);
    EXPECT_TRUE(e.roots().empty());
}

TEST(Node, DestroyImmediateAndReentrantDestroyFromOnDestroy) {
    Engine e;
    struct DestroysItsNode : Component {
        int destroyed = 0;
        int* count = nullptr;
        void OnDestroy() override {
            // Counted before the nested call, so a second round of OnDestroy would leave 2 here
            // instead of 1. The counter lies outside the component, which is gone when it is read.
            ++*count;
            engine().DestroyImmediate(&node());
        }
    };
    int count = 0;
    Node* n = e.CreateNode("n");
    n->AddComponent<DestroysItsNode>()->count = &count;
    Handle<Node> h(n);
    e.DestroyImmediate(n);
    EXPECT_FALSE(h);
    EXPECT_EQ(count, 1);
    e.Step(0.1);
}

// An OnDestroy that destroys a sibling component or node at once must not leave the outer destruction
// walking freed objects (the sanitizer build catches a use after free here).
TEST(Node, OnDestroyMayDestroySiblingsImmediately) {
    // The target is held by handle, so if it is already gone Get yields null, both casts yield
    // null and nothing happens. Otherwise the casts pick the matching overload for a node or a
    // component.
    struct DestroysTarget : Component {
        Handle<Object> target;
        void OnDestroy() override {
            Object* o = target.Get();
            if (auto* n = dynamic_cast<Node*>(o))
                engine().DestroyImmediate(n);
            else if (auto* c = dynamic_cast<Component*>(o))
                engine().DestroyImmediate(c);
        }
    };
    std::vector<std::string> trace;
    Engine e;
    Node* parent = e.CreateNode("parent");
    auto* first = parent->AddComponent<DestroysTarget>();
    // Three setups follow: a component that removes its sibling component, a child node that
    // removes its sibling node, and a root that removes another root.
    first->target = Handle<Object>(parent->AddComponent<Recorder>(&trace));

    Node* a = e.CreateNode("a", parent);
    Node* b = e.CreateNode("b", parent);
    b->AddComponent<Recorder>(&trace);
    a->AddComponent<DestroysTarget>()->target = Handle<Object>(b);

    Node* rootA = e.CreateNode("rootA");
    Node* rootB = e.CreateNode("rootB");
    rootA->AddComponent<DestroysTarget>()->target = Handle<Object>(rootB);

    Handle<Node> watched(parent), watchedRootB(rootB);
    e.DestroyImmediate(parent);
    EXPECT_FALSE(watched);
    // One recorder sat on `parent` and one on `b`. Exactly 2 means that each was destroyed once,
    // neither skipped nor repeated by the outer destruction.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "OnDestroy"), 2);

    // Takes down the scene's roots while rootA's OnDestroy removes rootB, so the list of roots
    // shrinks during the walk.
    e.DestroyScene(rootA->sceneHandle());
    EXPECT_FALSE(watchedRootB);
    // One more frame, in case an update list still refers to a destroyed object.
    e.Step(0.1);
}

TEST(Node, FindByPathAndReparenting) {
    Engine e;
    Node* a = e.CreateNode("a");
    Node* b = e.CreateNode("b", a);
    Node* c = e.CreateNode("c", b);
    EXPECT_EQ(a->Find("b/c"), c);
    EXPECT_EQ(a->Find("b/x"), nullptr);
    c->SetParent(nullptr);
    EXPECT_EQ(a->Find("b/c"), nullptr);
    // `c` has become a root next to `a`.
    EXPECT_EQ(e.roots().size(), 2u);
    // `c` has no parent at this point, so the target is `b`, a child of `a`. The refusal leaves
    // `a` where it was, as a root.
    a->SetParent(c->parent() ? c : b);  // a cycle is refused
    EXPECT_EQ(a->parent(), nullptr);
}

TEST(Node, PauseAndQuitReachComponents) {
    Engine e;
    struct AppEvents : Component {
        std::vector<std::string> seen;
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { seen.push_back("quit"); }
    };
    auto* c = e.CreateNode("n")->AddComponent<AppEvents>();
    e.SetApplicationPaused(true);
    e.SetApplicationPaused(false);
    e.RequestQuit();
    e.Step(0.1);
    // The component is read after the quit, so quitting must not destroy nodes; they live on until
    // `e` goes.
    EXPECT_EQ(c->seen, (std::vector<std::string>{"pause", "resume", "quit"}));
    EXPECT_TRUE(e.hasQuit());
}

}  // namespace
