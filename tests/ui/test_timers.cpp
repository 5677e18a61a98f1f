#include "ui/timers.h"

#include <gtest/gtest.h>

#include "engine/time.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using ui::Timers;

class TimersTest : public UITest {
  protected:
    Timers& timers = Timers::Instance();
    int a = 0, b = 0, c = 0;  // their addresses are the timers' keys
};

TEST_F(TimersTest, OnceFiresAfterItsIntervalAndGoes) {
    timers.Add(0.5, 1, &a, [&] { ++a; });
    Step(0.1, 4);
    EXPECT_EQ(a, 0);
    Step(0.1);
    EXPECT_EQ(a, 1);
    EXPECT_FALSE(timers.Exists(&a));
    Step(0.1, 10);
    EXPECT_EQ(a, 1);
}

TEST_F(TimersTest, RepeatsCountedOrWithoutEnd) {
    timers.Add(0.2, 3, &a, [&] { ++a; });
    timers.Add(0.2, 0, &b, [&] { ++b; });
    Step(0.1, 20);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 10);
    EXPECT_FALSE(timers.Exists(&a));
    EXPECT_TRUE(timers.Exists(&b));

    // A long frame fires once; the backlog is dropped.
    Step(1.0);
    EXPECT_EQ(b, 11);
}

TEST_F(TimersTest, ZeroIntervalFiresNextFrameAndRunsOnRealTime) {
    engine::Time::SetTimeScale(0);  // a paused game still times out
    timers.CallLater(&a, [&] { ++a; });
    timers.Add(0.3, 1, &b, [&] { ++b; });
    EXPECT_EQ(a, 0);
    Step(0.1);
    EXPECT_EQ(a, 1);
    Step(0.1, 2);
    EXPECT_EQ(b, 1);
}

TEST_F(TimersTest, RemovingAndAddingInsideCallbacksIsSafe) {
    // a removes itself and c (which comes later in this frame), then adds b.
    timers.Add(0.1, 0, &a, [&] {
        ++a;
        timers.Remove(&a);
        timers.Remove(&c);
        timers.Add(0.1, 0, &b, [&] { ++b; });
    });
    timers.Add(0.1, 0, &c, [&] { ++c; });
    Step(0.1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(b, 0);  // added during the frame: first advanced in the next one
    Step(0.1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(timers.count(), 1u);
}

TEST_F(TimersTest, AddingAnExistingKeyReplacesTheTimer) {
    timers.Add(0.1, 0, &a, [&] { a += 100; });
    timers.Add(0.5, 1, &a, [&] { ++a; });  // like re-arming a write time-out
    EXPECT_EQ(timers.count(), 1u);
    Step(0.1, 5);
    EXPECT_EQ(a, 1);
}

}  // namespace
}  // namespace ui_test
