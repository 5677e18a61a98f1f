/*
 * Tests the queued Event bus and the direct EventManager. Event keeps separate queues for "in" and
 * "out" events: firing only queues, and the handlers run when the matching process call drains the
 * queue. Recorder notes each delivery in order, so one list shows what arrived and when. The state
 * of both buses is static or in a singleton and outlives a test, so it is cleared at the end.
 */
#include "net/event.h"
#include "net/event_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.h"

namespace {
using namespace Zivu;

// Notes each call as text: onA with the argument 1 adds "a1", and onB adds "b". The bus finds the
// handlers by name through FindMethod.
struct Recorder : EventTarget {
    std::vector<std::string> seen;
    std::function<void()> onFirst;
    void onA(const EventArgs& a) {
        seen.push_back("a" + (a.empty() ? std::string() : a[0].dump()));
        // The exchange empties onFirst before running it, so the hook runs once even if it leads
        // to another onA.
        if (onFirst) std::exchange(onFirst, nullptr)();
    }
    void onB(const EventArgs&) { seen.push_back("b"); }
    void fails(const EventArgs&) { throw std::runtime_error("bad args"); }
    Method FindMethod(const std::string& name) override {
        static const MethodTable<Recorder> table{
            {"onA", &Recorder::onA}, {"onB", &Recorder::onB}, {"fails", &Recorder::fails}};
        return table.Bind(this, name);
    }
    std::string TargetName() const override { return "Recorder"; }
};

class EventTest : public ::testing::Test {
  protected:
    // Runs before the members are destroyed, so no registration is left pointing at the recorder.
    void TearDown() override { Event::clear(); }
    testing_support::LogCapture log;
    Recorder r;
};

TEST_F(EventTest, FiredFromAThreadDeliveredNextDrainInOrderAndDroppedWithoutHandler) {
    Event::fireOut("early", {1});
    ASSERT_TRUE(Event::registerOut("x", &r, "onA"));
    ASSERT_TRUE(Event::registerOut("x", &r, "onA"));  // registered once only
    Event::registerOut("y", &r, "onB");
    std::thread([] {
        Event::fireOut("x", {1});
        Event::fireOut("y");
        Event::fireOut("x", {2});
    }).join();
    // The thread has been joined, so all its events are queued; the handlers run here, on the
    // draining thread, in the order of firing.
    Event::processOutEvents();
    EXPECT_EQ(r.seen, (std::vector<std::string>{"a1", "b", "a2"}));
    EXPECT_FALSE(Event::registerOut("x", &r, "missing"));
    EXPECT_TRUE(log.Has("Event::register: Recorder not found method[missing]"));
}

TEST_F(EventTest, HandlerFiresForNextDrainClearsCleanlyAndFailuresAreLogged) {
    Event::registerOut("x", &r, "onA");
    Event::registerOut("f", &r, "fails");
    // An event fired inside a handler waits for the next drain: the first one shows only "a1", the
    // second adds "a9". The handler that throws before it does not stop the rest of the queue.
    r.onFirst = [] { Event::fireOut("x", {9}); };
    Event::fireOut("f");
    Event::fireOut("x", {1});
    Event::processOutEvents();
    EXPECT_EQ(r.seen, (std::vector<std::string>{"a1"}));
    EXPECT_TRUE(log.Has("Event::processOutEvents: event=fails bad args"));
    Event::processOutEvents();
    EXPECT_EQ(r.seen.back(), "a9");

    // Clearing from inside a handler also discards the events still to come in the running drain,
    // so the event with 2 never arrives and "a1" stays last.
    r.onFirst = [] { Event::clearFiredEvents(); };
    Event::fireOut("x", {1});
    Event::fireOut("x", {2});
    Event::processOutEvents();
    EXPECT_EQ(r.seen.back(), "a1");
    Event::processOutEvents();
    EXPECT_EQ(r.seen.back(), "a1");
}

TEST_F(EventTest, PauseHoldsOutEventsOnlyAndDeregisterKeepsTheName) {
    Event::registerOut("x", &r, "onA");
    Event::registerIn("i", &r, "onB");
    Event::pause();
    Event::fireOut("x", {1});
    Event::fireOut("x", {2});
    Event::fireIn("i");
    Event::processInEvents();
    Event::processOutEvents();
    // Only the "in" event came through the pause; the two "out" events keep their order and follow
    // after resume.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"b"}));
    Event::resume();
    Event::processOutEvents();
    EXPECT_EQ(r.seen, (std::vector<std::string>{"b", "a1", "a2"}));
    // Deregistering the object removes its handlers but not the event name, so a later fire is
    // accepted and reaches nobody.
    Event::deregisterOut(&r);
    EXPECT_TRUE(Event::hasRegisterOut("x"));
    Event::fireOut("x", {3});
    Event::processOutEvents();
    EXPECT_EQ(r.seen.size(), 3u);
}

TEST(EventManager, DispatchesByIdAndTypeAndRemovesListeners) {
    testing_support::LogCapture log;
    EventManager& m = EventManager::Instance();
    std::vector<int> seen;
    auto a =
        m.AddListener<NetMessageEvent>(101, [&](const NetMessageEvent& e) { seen.push_back(e.m_Retcode); });
    // Same id but another argument type: this listener must not see a NetMessageEvent, so -1 never
    // shows up in the list.
    m.AddListener<int>(101, [&](const int&) { seen.push_back(-1); });
    NetMessageEvent e{101, 7, {}};
    m.Send(101, &e);
    m.Send(102, &e);
    m.RemoveListener<NetMessageEvent>(101, a);
    m.Send(101, &e);
    m.Send<NetMessageEvent>(101, nullptr);
    EXPECT_EQ(seen, (std::vector<int>{7}));
    EXPECT_TRUE(log.Has("argument \"e\" is null"));
    // The singleton would otherwise keep a listener that refers to the local list after the test
    // has ended.
    m.Clear();
}

}  // namespace
