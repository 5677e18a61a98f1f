/*
 * Checks coroutines that a component starts and the engine resumes. StartRoutine runs the body up
 * to its first unfinished wait, and each Engine::Step then tests the waits and resumes those that
 * are met. The coroutines report back through references to the test's locals, so those locals
 * must live as long as the routine may run. A routine leaves the engine's count when it returns,
 * is stopped, throws, or loses its component.
 */
#include "engine/routine.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.h"
#include "support/log_capture.h"

namespace {
using namespace engine;

// Routines are started through a component, and this one adds nothing of its own. Its name is part
// of the log lines expected below, so renaming it breaks those checks.
struct Owner : Component {};

// Having an isDone() method is all it takes to be awaited; no base class is needed.
struct Op {
    bool done = false;
    bool isDone() const { return done; }
};

// The loop has no exit, so the routine ends only from outside. The count rises before each wait,
// so it equals the number of times the body has run.
Routine CountFrames(int& n) {
    while (true) {
        ++n;
        co_await NextFrame{};
    }
}

Routine WaitGame(double s, bool& done) {
    co_await WaitForSeconds{s};
    done = true;
}

Routine WaitReal(double s, bool& done) {
    co_await WaitForSecondsRealtime{s};
    done = true;
}

TEST(Routine, FirstStepRunsAtOnceThenOncePerFrame) {
    Engine e;
    auto* owner = e.CreateNode("n")->AddComponent<Owner>();
    int n = 0;
    owner->StartRoutine(CountFrames(n));
    EXPECT_EQ(n, 1);
    e.Step(0.1);
    e.Step(0.1);
    EXPECT_EQ(n, 3);
}

TEST(Routine, GameSecondsStopAtTimeScaleZeroRealSecondsDoNot) {
    Engine e;
    auto* owner = e.CreateNode("n")->AddComponent<Owner>();
    bool game = false, real = false;
    owner->StartRoutine(WaitGame(1.0, game));
    owner->StartRoutine(WaitReal(1.0, real));
    Time::SetTimeScale(0);
    // Twenty steps make 2 real seconds, enough for the real wait of 1. Each adds 0.1 * 0 to game
    // time, so the game wait has not moved.
    for (int i = 0; i < 20; ++i) e.Step(0.1);
    EXPECT_TRUE(real);
    EXPECT_FALSE(game);
    Time::SetTimeScale(1);
    // Nine steps reach 0.9 game seconds and the tenth completes the wait, which proves that the
    // paused steps counted for nothing.
    for (int i = 0; i < 9; ++i) e.Step(0.1);
    EXPECT_FALSE(game);
    e.Step(0.1);
    EXPECT_TRUE(game);
}

TEST(Routine, EndsWithItsComponentAndWhenStopped) {
    Engine e;
    Node* node = e.CreateNode("n");
    auto* owner = node->AddComponent<Owner>();
    int a = 0, b = 0;
    RoutineId id = owner->StartRoutine(CountFrames(a));
    owner->StartRoutine(CountFrames(b));
    // Stopping by id ends that routine alone: a stays at 1 from its first run, while b goes on to
    // 2 under the same owner.
    owner->StopRoutine(id);
    e.Step(0.1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    e.Destroy(owner);
    e.Step(0.1);  // destroyed at the end of this frame, after its routines ran
    e.Step(0.1);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(e.routineCount(), 0u);
}

Routine Nested(std::vector<std::string>& trace, Op& op) {
    trace.push_back("outer start");
    // The trace is passed as a parameter, which the coroutine frame keeps; a capture would live in
    // the lambda object instead. The outer routine stays suspended until this inner one has
    // returned.
    co_await [](std::vector<std::string>& t) -> Routine {
        t.push_back("inner start");
        co_await NextFrame{};
        t.push_back("inner end");
    }(trace);
    trace.push_back("after inner");
    co_await op;  // anything with isDone()
    trace.push_back("op done");
    int frames = 0;
    // The predicate counts its own calls: one at the co_await and one in each later frame until it
    // returns true.
    co_await WaitUntil([&] { return ++frames == 3; });
    trace.push_back("predicate");
    co_await EndOfFrame{};
    trace.push_back("end of frame");
}

// An empty pointer counts as a finished operation, so the flag is set inside StartRoutine, before
// any Step.
Routine AwaitsNull(bool& done) {
    std::shared_ptr<Op> none;
    co_await none;
    done = true;
}

TEST(Routine, AwaitingANullPointerGoesOnAtOnce) {
    Engine e;
    auto* owner = e.CreateNode("n")->AddComponent<Owner>();
    bool done = false;
    owner->StartRoutine(AwaitsNull(done));
    EXPECT_TRUE(done);
}

TEST(Routine, NestedRoutinesIsDonePredicateAndEndOfFrame) {
    Engine e;
    auto* owner = e.CreateNode("n")->AddComponent<Owner>();
    std::vector<std::string> trace;
    Op op;
    owner->StartRoutine(Nested(trace, op));
    EXPECT_EQ(trace, (std::vector<std::string>{"outer start", "inner start"}));
    // The inner routine ends in this step, and the outer one goes on in the same frame up to the
    // unfinished op.
    e.Step(0.1);
    EXPECT_EQ(trace.back(), "after inner");
    e.Step(0.1);
    EXPECT_EQ(trace.back(), "after inner");
    op.done = true;
    e.Step(0.1);
    EXPECT_EQ(trace.back(), "op done");
    // The first predicate check was made in the step that finished op, so these two steps make the
    // second and third.
    e.Step(0.1);
    e.Step(0.1);
    EXPECT_EQ(trace.back(),
              "end of frame");  // predicate true on its third check, end of frame the same frame
    EXPECT_EQ(e.routineCount(), 0u);
}

Routine Throws() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

// The first check (at the co_await) passes through; the engine's check in the next frame throws.
Routine ThrowsInItsWait() {
    // This local lives in the coroutine frame, so the predicate's reference stays valid while the
    // routine is suspended.
    int checks = 0;
    co_await WaitUntil{[&checks]() -> bool {
        if (++checks > 1) throw std::runtime_error("bad predicate");
        return false;
    }};
}

TEST(Routine, ExceptionEndsTheRoutineWithALogLine) {
    testing_support::LogCapture log;
    Engine e;
    auto* owner = e.CreateNode("n")->AddComponent<Owner>();
    owner->StartRoutine(Throws());
    // The exception does not leave Step; it becomes a log line and the routine is removed. The
    // owner survives and can start another routine.
    e.Step(0.1);
    EXPECT_TRUE(log.Has("routine of (anonymous namespace)::Owner on node 'n' failed: boom"));
    EXPECT_EQ(e.routineCount(), 0u);

    // A wait whose predicate throws ends its routine the same way.
    owner->StartRoutine(ThrowsInItsWait());
    e.Step(0.1);
    // The word "wait" tells a failing predicate apart from a failing body.
    EXPECT_TRUE(log.Has("routine wait of (anonymous namespace)::Owner on node 'n' failed: bad predicate"));
    EXPECT_EQ(e.routineCount(), 0u);
}

}  // namespace
