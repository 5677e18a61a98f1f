/*
 * Runs clientZivuApp inside an engine and checks what reaches Lua functions. Fired events wait in
 * the queue of Event until engine.Step runs a frame, in which the component handles them and calls
 * the functions set on it; these append lines to the Lua list `seen`, which Seen reads back. The
 * in-event onResourceInitFinish makes the component create its ZivuClient. Event and EventManager
 * are shared by the whole process, so the fixture clears them before and after each test.
 */
#include "net/zivu_main.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "lua/state.h"
#include "net/event_manager.h"
#include "support/log_capture.h"

namespace {
using namespace Zivu;

// Script functions that record what reaches them in the global list `seen`, payloads written out with
// sorted keys.
constexpr const char* kRecorder = R"lua(
seen = {}
local function show(v)
  if type(v) == "userdata" then return "null" end
  if type(v) ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. show(v[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
function onPacket(e, r, p) seen[#seen + 1] = e .. " " .. r .. " " .. show(p) end
function onStatus(ok) seen[#seen + 1] = "status " .. tostring(ok) end
function onText(...) seen[#seen + 1] = select("#", ...) .. ":" .. table.concat({...}, ",") end
function failing(e) if e == 1 then error("boom") end seen[#seen + 1] = "after " .. e end
weak = setmetatable({}, {__mode = "v"})
function make(tag)
  local f = function(e) seen[#seen + 1] = tag .. " " .. e end
  weak[tag] = f
  return f
end
)lua";

// The payload is JSON text. The default null reaches Lua as nil, so the recorder writes "nil" for
// it.
void FireServerEvent(int32_t e, int32_t r, const std::string& payload = "null") {
    Event::fireOut("onEventBackFromServer", {e, r, Json::parse(payload)});
}

class ZivuMainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Event::clear();
        EventManager::Instance().Clear();
        ASSERT_TRUE(state.DoString(kRecorder));
        // The component awakes within AddComponent, but its handlers are registered only in the
        // first Step, so the fixture runs one frame before any test fires an event.
        node = engine.CreateNode("Net");
        app = node->AddComponent<host::clientZivuApp>();
        app->SetNetPacketCall(state.GetFunction("onPacket"));
        app->SetConnectStateCall(state.GetFunction("onStatus"));
        app->SetWindEventCall(state.GetFunction("onText"));
        engine.Step(0.02);  // Start registers the handlers
    }
    void TearDown() override {
        Event::clear();
        EventManager::Instance().Clear();
    }

    std::vector<std::string> Seen() const {
        std::vector<std::string> out;
        const lua::Table seen = state.GetTable("seen");
        // Lua lists count from 1. An entry that is no string shows up as "?", so it fails the
        // comparison instead of vanishing.
        for (size_t i = 1; i <= seen.Length(); ++i) out.push_back(seen.Get<std::string>(i).value_or("?"));
        return out;
    }
    using Strings = std::vector<std::string>;

    testing_support::LogCapture log;
    // Declared before the engine and so destroyed after it: components go before the state whose
    // functions they hold.
    lua::State state;
    engine::Engine engine;
    // The engine owns the node and its component; neither pointer may be used once a test has
    // destroyed the node.
    engine::Node* node = nullptr;
    host::clientZivuApp* app = nullptr;
};

TEST_F(ZivuMainTest, IsARegisteredComponentThatSurvivesSceneLoads) {
    RegisterNetComponents();
    std::string error;
    EXPECT_NE(engine::ComponentRegistry::Create("clientZivuApp", nlohmann::json::object(), error), nullptr);
    // The handle -1 stands for no scene, so unloading a scene does not take the node along.
    EXPECT_EQ(node->sceneHandle(), -1);
    EXPECT_TRUE(log.Has("===--- 222 clientapp::start()"));
    EXPECT_TRUE(Event::hasRegisterIn("onResourceInitFinish"));
    EXPECT_TRUE(Event::hasRegisterOut("onWindEventToLua"));
}

TEST_F(ZivuMainTest, InstanceIsTheFirstComponentThatAwokeWhileItLives) {
    EXPECT_EQ(host::clientZivuApp::Instance(), app);
    engine::Node* second = engine.CreateNode("Net2");
    second->AddComponent<host::clientZivuApp>();
    EXPECT_EQ(host::clientZivuApp::Instance(), app);

    engine.Destroy(node);  // takes effect at the end of the frame
    // Destroy only marks the node, so the instance must hold until the frame ends.
    EXPECT_EQ(host::clientZivuApp::Instance(), app);
    engine.Step(0.02);
    // The second component still lives but does not move up: it awoke while another was the
    // instance.
    EXPECT_EQ(host::clientZivuApp::Instance(), nullptr);

    engine.DestroyImmediate(second);
    // No Step runs in between, so the instance is set while the component is being added.
    auto* next = engine.CreateNode("Net3")->AddComponent<host::clientZivuApp>();
    EXPECT_EQ(host::clientZivuApp::Instance(), next);
}

TEST_F(ZivuMainTest, EventsFiredOnAnotherThreadArriveTheNextFrameInOrder) {
    std::thread io([] {
        FireServerEvent(101, 1, R"({"a":1})");
        Event::fireOut("onConnectStatus", {true});
        FireServerEvent(102, 0);
    });
    io.join();
    // Nothing was delivered on the firing thread. Lua functions run only in Step, on the thread
    // that owns the state.
    EXPECT_TRUE(Seen().empty());
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"101 1 {a=1}", "status true", "102 0 nil"}));
    EXPECT_TRUE(log.Has("===--- clientZivuApp onConnectStatus True"));
}

// A drain handles only what was queued when it began. Otherwise a handler that answers each event
// with a new one could keep a frame from ending.
TEST_F(ZivuMainTest, EventFiredByAHandlerWaitsForTheNextFrame) {
    EventManager::Instance().AddListener<NetMessageEvent>(
        1, [](const NetMessageEvent&) { FireServerEvent(2, 1); });
    FireServerEvent(1, 1);
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"1 1 nil"}));
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"1 1 nil", "2 1 nil"}));
}

TEST_F(ZivuMainTest, ResetInsideADrainEndsItCleanly) {
    Event::fireIn("onResourceInitFinish");
    engine.Step(0.02);
    ASSERT_NE(app->client(), nullptr);
    // The client is reset while the first of three queued events is being handled. That event
    // still reaches Lua, but the other two are dropped, and the second Step shows that they are
    // not merely postponed.
    EventManager::Instance().AddListener<NetMessageEvent>(
        1, [this](const NetMessageEvent&) { app->client()->reset(); });
    FireServerEvent(1, 1);
    FireServerEvent(2, 1);
    FireServerEvent(3, 1);
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"1 1 nil"}));
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"1 1 nil"}));
}

// With result 1 the members of the payload become events of their own, with the key as id and the
// value as payload. With result 0 the payload is passed on whole under the login id, 9998.
TEST_F(ZivuMainTest, LoginBundleIsSplitIntoItsMembers) {
    struct Case {
        int32_t retcode;
        const char* payload;
        Strings expected;
    };
    // In the last case "x2" ends the walk before "205", although "205" would sort ahead of it:
    // members are taken in written order.
    const Case cases[] = {
        {1, R"({"101":{"gold":5},"205":[1,2]})", {"101 1 {gold=5}", "205 1 {1=1,2=2}"}},
        {0, R"({"101":{"gold":5}})", {"9998 0 {101={gold=5}}"}},
        {1, R"({})", {}},
        // A member that is no event id ends the bundle; it is logged and later events still arrive.
        {1, R"({"101":1,"x2":2,"205":3})", {"101 1 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        // The cases share one Lua state, so the lines of the case before are dropped first.
        ASSERT_TRUE(state.DoString("seen = {}"));
        FireServerEvent(ProtoID_Login, c.retcode, c.payload);
        // Fired after the bundle, to show that the queue goes on whatever the bundle did.
        FireServerEvent(7, 1);
        engine.Step(0.02);
        Strings expected = c.expected;
        expected.push_back("7 1 nil");
        EXPECT_EQ(Seen(), expected);
    }
    // Exactly one case fails, the one with "x2"; the empty bundle and the refused login log no
    // error.
    EXPECT_EQ(log.Count("Event::processOutEvents: event=onEventBackFromServer"), 1);
    EXPECT_TRUE(log.Has("\"x2\""));
}

// The recorder puts the argument count in front: "2:evt,hello" is the id plus one string. The
// number 5, the boolean and the object are left out without a gap.
TEST_F(ZivuMainTest, TextEventPassesTheIdAndTheStringsOnly) {
    Event::fireOut("onWindEventToLua", {"evt", Json::parse(R"([5, "hello"])")});
    Event::fireOut("onWindEventToLua", {"evt2", Json::parse(R"(["a", true, {"k":1}, "b"])")});
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"2:evt,hello", "3:evt2,a,b"}));
}

TEST_F(ZivuMainTest, PauseHoldsOutEventsButNotInEvents) {
    // Pausing holds back the out-queue only. The in-event still creates the client, and the held
    // events arrive in their old order after resume.
    Event::pause();
    FireServerEvent(1, 1);
    FireServerEvent(2, 1);
    Event::fireIn("onResourceInitFinish");
    engine.Step(0.02);
    engine.Step(0.02);
    EXPECT_TRUE(Seen().empty());
    EXPECT_NE(app->client(), nullptr);
    EXPECT_EQ(ZivuClient::app(), app->client());

    Event::resume();
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"1 1 nil", "2 1 nil"}));

    // A second client is refused; the first stays.
    ZivuClient* first = app->client();
    Event::fireIn("onResourceInitFinish");
    engine.Step(0.02);
    EXPECT_TRUE(log.Has("Only one instance of ZivuClient!"));
    EXPECT_EQ(app->client(), first);
}

TEST_F(ZivuMainTest, SetReleasesTheReplacedFunctionAndRemoveReleasesTheLast) {
    // The Lua table `weak` does not keep its values alive, so after a collection an entry is left
    // only if something else still holds the function.
    auto installed = [&](const char* tag) {
        return state.GetTable("weak").Get<lua::Function>(tag).has_value();
    };
    std::optional<std::vector<lua::Value>> made = state.Call("make", "first");
    ASSERT_TRUE(made && !made->empty());
    app->SetNetPacketCall(made->front().function());
    // `made` holds the function too and has to let go before the collection, or the check would
    // prove nothing.
    made.reset();
    state.Collect();
    EXPECT_TRUE(installed("first"));  // only the host holds it

    made = state.Call("make", "second");
    app->SetNetPacketCall(made->front().function());
    made.reset();
    state.Collect();
    // Setting the second function has released the first, which nothing else held.
    EXPECT_FALSE(installed("first"));
    FireServerEvent(5, 1);
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"second 5"}));

    app->RemoveNetPacketCall();
    state.Collect();
    EXPECT_FALSE(installed("second"));
    FireServerEvent(6, 1);
    engine.Step(0.02);
    // With no function set the event is consumed quietly and the list stays as it was.
    EXPECT_EQ(Seen(), (Strings{"second 5"}));
}

// The recorder function `failing` raises for event 1 only, so "after 2" shows that the error did
// not stop the drain.
TEST_F(ZivuMainTest, LuaErrorInACallbackIsLoggedAndLaterEventsArrive) {
    app->SetNetPacketCall(state.GetFunction("failing"));
    FireServerEvent(1, 1);
    FireServerEvent(2, 1);
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"after 2"}));
    EXPECT_TRUE(log.Has("Lua error: "));
    EXPECT_TRUE(log.Has("boom"));
}

TEST_F(ZivuMainTest, FunctionsOfAClosedStateAreSkipped) {
    // Opening again replaces the Lua state, so the functions set in SetUp belong to one that is
    // closed. They must be skipped without an error in the log.
    state.Open();
    FireServerEvent(1, 1);
    Event::fireOut("onConnectStatus", {false});
    engine.Step(0.02);
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(ZivuMainTest, EventsQueuedForADestroyedComponentAreDropped) {
    Event::fireIn("onResourceInitFinish");
    engine.Step(0.02);
    ASSERT_NE(ZivuClient::app(), nullptr);
    // Queued while the component lives and still undelivered when it is destroyed; the new
    // component must not receive it.
    FireServerEvent(1, 1);
    engine.DestroyImmediate(node);
    EXPECT_EQ(ZivuClient::app(), nullptr);  // the client went with its owner

    auto* next = engine.CreateNode("Net2")->AddComponent<host::clientZivuApp>();
    next->SetNetPacketCall(state.GetFunction("onPacket"));
    engine.Step(0.02);
    EXPECT_TRUE(Seen().empty());
    // The second event shows that the new component does receive events, so the empty list above
    // is not due to a missing handler.
    FireServerEvent(2, 1);
    engine.Step(0.02);
    EXPECT_EQ(Seen(), (Strings{"2 1 nil"}));
}

}  // namespace
