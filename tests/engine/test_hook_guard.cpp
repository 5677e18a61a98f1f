// The frame's exception boundary: a hook, action or callback that throws is logged and the frame goes on.
#include "engine/hook_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"
#include "support/log_capture.h"

namespace {
using namespace engine;
using testing_support::LogCapture;

// Counts its hooks and throws in the hook named by `throwIn`.
struct Faulty : Component {
    // Compared with the hook names as text; a value that matches none of them gives a component
    // that never throws.
    std::string throwIn;
    int awakes = 0, enables = 0, starts = 0, updates = 0, lateUpdates = 0, destroys = 0;
    void Hook(const char* name, int& count) {
        // Counts before it throws, so a failed call is included in the count.
        ++count;
        if (throwIn == name) throw std::runtime_error(std::string(name) + " broke");
    }
    void Awake() override { Hook("Awake", awakes); }
    void OnEnable() override { Hook("OnEnable", enables); }
    void Start() override { Hook("Start", starts); }
    void Update() override { Hook("Update", updates); }
    void LateUpdate() override { Hook("LateUpdate", lateUpdates); }
    void OnDestroy() override { Hook("OnDestroy", destroys); }
};

// Sets `throwIn` before Awake runs, the way a component made by a scene gets its fields.
Faulty* AddFaulty(Engine& engine, const std::string& node, const std::string& throwIn) {
    // AddComponent would run Awake before the caller could set any field. Here the component is
    // filled in first, attached without being awakened, and then AwakeTree runs the hook, which by
    // then can see `throwIn`.
    auto component = std::make_unique<Faulty>();
    component->throwIn = throwIn;
    Node* n = engine.CreateNode(node);
    // Ownership moves to the node. The raw pointer stays usable until that node is destroyed.
    auto* faulty = static_cast<Faulty*>(n->Attach(std::move(component), false));
    n->AwakeTree();
    return faulty;
}

TEST(HookGuard, AThrowingUpdateLeavesTheOthersRunningEveryFrame) {
    LogCapture log;
    Engine engine;
    Faulty* first = AddFaulty(engine, "first", "");
    // Sits between two healthy components, so a throw that cut the update loop short would show in
    // the count of `last`.
    Faulty* thrower = AddFaulty(engine, "thrower", "Update");
    Faulty* last = AddFaulty(engine, "last", "");
    for (int i = 0; i < 3; ++i) engine.Step(0.016);
    for (const Faulty* c : {first, thrower, last}) {
        // The thrower itself also reaches 3 in both counts: a failed Update neither disables it
        // nor skips its LateUpdate in the same frame.
        EXPECT_EQ(c->updates, 3);
        EXPECT_EQ(c->lateUpdates, 3);
    }
    // The message names the hook, the type, the node and the exception's text, and it is logged
    // once per frame, not just the first time.
    EXPECT_EQ(log.Count("Update of (anonymous namespace)::Faulty on node 'thrower' failed: Update broke"), 3);
    for (const auto& line : log.lines()) EXPECT_EQ(line.type, LogType::Exception) << line.message;
}

TEST(HookGuard, AComponentThatThrowsInAwakeOrStartIsLeftDisabled) {
    struct Case {
        const char* hook;
        int starts;  // Start calls the component received
    } cases[] = {{"Awake", 0}, {"Start", 1}};
    for (const auto& c : cases) {
        // A fresh capture for each case, so a message from the Awake case cannot satisfy the check
        // for Start.
        LogCapture log;
        Engine engine;
        Faulty* broken = AddFaulty(engine, "broken", c.hook);
        Faulty* healthy = AddFaulty(engine, "healthy", "");
        engine.Step(0.016);
        // The second frame shows that a failed Start is not tried again: `starts` stays at 1.
        engine.Step(0.016);
        EXPECT_FALSE(broken->enabled()) << c.hook;
        EXPECT_EQ(broken->starts, c.starts) << c.hook;
        // Zero even in the Start case, so the component is already skipped for Update in the very
        // frame in which its Start threw.
        EXPECT_EQ(broken->updates, 0) << c.hook;
        EXPECT_EQ(healthy->updates, 2) << c.hook;
        EXPECT_TRUE(
            log.Has(std::string(c.hook) + " of (anonymous namespace)::Faulty on node 'broken' failed"))
            << c.hook;
    }
}

TEST(HookGuard, ThrowingDestroyAndEndOfFrameCallbacksDoNotStopTheFrame) {
    LogCapture log;
    Engine engine;
    Faulty* doomed = AddFaulty(engine, "doomed", "OnDestroy");
    Faulty* survivor = AddFaulty(engine, "survivor", "");
    std::vector<int> ran;
    // Registered before the action that records, so the recording proves that the queue goes on
    // after a throw.
    engine.AtEndOfFrame([] { throw std::logic_error("action broke"); });
    engine.AtEndOfFrame([&] { ran.push_back(2); });
    // `doomed` dangles once the frame has ended; the handle can still be asked.
    Handle<Component> handle(doomed);
    // Takes effect at the end of the coming Step, so the throwing OnDestroy and the throwing
    // action fall in the same frame.
    engine.Destroy(&doomed->node());
    engine.Step(0.016);
    EXPECT_FALSE(handle);  // destroyed all the same
    EXPECT_EQ(ran, std::vector<int>{2});
    // Another full frame, to show that the failures left the engine able to run.
    engine.Step(0.016);
    EXPECT_EQ(survivor->updates, 2);
    EXPECT_TRUE(log.Has("end-of-frame action failed: action broke"));
    EXPECT_TRUE(
        log.Has("OnDestroy of (anonymous namespace)::Faulty on node 'doomed' failed: OnDestroy broke"));
}

}  // namespace
