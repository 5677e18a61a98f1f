/*
 * Runs Lua chunks against the network bindings and checks both what the scripts hear and what a
 * local server receives. The fixture creates a clientZivuApp component and hands it to the
 * script's Setup, whose callbacks append to Lua tables. A ZivuClient appears after
 * onResourceInitFinish is fired and a frame is stepped; scripts then connect it and send calls
 * through it. Replies come from a real socket, so the tests keep stepping frames until a table has
 * the expected length, then assert on its entries from Lua.
 */
#include "net/lua_bindings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "devserver/dev_server.h"
#include "devserver/game_server.h"
#include "engine/engine.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "framework/framework_managers.h"
#include "lua/state.h"
#include "net/event.h"
#include "net/zivu_main.h"
#include "support/log_capture.h"
#include "ui/timers.h"
#include "ui/ui_stage.h"

namespace {
using namespace Zivu;

// What the scripts install: every server event and status lands in `packets` and `status`.
constexpr const char* kScript = R"lua(
packets, status = {}, {}
function Setup(app)
  app:SetConnectStateCall(function(ok) status[#status + 1] = ok end)
  app:SetNetPacketCall(function(e, r, p) packets[#packets + 1] = {e = e, r = r, p = p} end)
end
)lua";

// Replies of the game server: an echo, a payload with null and a fraction, a reply that closes the
// connection, and a login bundle after logging in.
constexpr const char* kGameScript = R"({
  "replies": {
    "20004": {"echo": true},
    "20005": {"p": {"v": null, "n": 2.5, "s": "t"}},
    "20009": {"close": true}
  },
  "login_bundle": {"101": {"gold": 5}, "205": [1, 2]}
})";

class NetBindingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Event state is static and shared by all tests in the process, so it is cleared on both
        // sides of each one.
        Event::clear();
        // ParseGameScript returns an error text, empty on success; Start and Push on the server
        // follow the same convention.
        ASSERT_EQ(devserver::ParseGameScript(kGameScript, script), "");
        RegisterNetBindings(state);
        ASSERT_TRUE(state.DoString(kScript));
        app = engine.CreateNode("Net")->AddComponent<host::clientZivuApp>();
        engine.Step(0);
        // Passing the component as an argument lets the script call its methods without looking it
        // up. This must follow RegisterNetBindings, which makes those methods available to Lua.
        state.Call("Setup", app);
    }
    void TearDown() override { Event::clear(); }

    // Runs a chunk; a failed assertion inside shows the Lua error.
    void Lua(const std::string& chunk) {
        // Remembers where the log stood, so that a failure reports the lines this chunk added and
        // not earlier ones.
        const size_t before = log.lines().size();
        if (state.DoString(chunk, "test")) return;
        std::string errors;
        const auto lines = log.lines();
        for (size_t i = before; i < lines.size(); ++i) errors += lines[i].message + "\n";
        ADD_FAILURE() << errors;
    }
    size_t Count(const char* global) { return state.GetTable(global).Length(); }
    // Steps frames until `done` (bounded real time: the events come from a socket).
    bool StepUntil(const std::function<bool()>& done) {
        // Up to 1000 rounds with 5 ms pauses give the socket at least 5 seconds. Step(0) runs a
        // frame without moving game time.
        for (int i = 0; i < 1000; ++i) {
            engine.Step(0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void StartServerAndConnect() {
        server = std::make_unique<devserver::GameServer>(script);
        ASSERT_EQ(server->Start(0), "");
        // The client does not exist until this event has been fired and a frame stepped, so the
        // chunk below can fetch it only afterwards.
        Event::fireIn("onResourceInitFinish");
        engine.Step(0);
        // The server was started with port 0, so the port it actually listens on is read back from
        // it.
        Lua("client = Zivu.ZivuClient.app assert(client) client:ConnectServer('127.0.0.1', " +
            std::to_string(server->Port()) + ")");
        ASSERT_TRUE(StepUntil([&] { return Count("status") == 1; }));
        Lua("assert(status[1] == true and client:IsConnecting())");
    }

    // Destruction runs in reverse: the engine goes first, with the component that was given Lua
    // functions, then the Lua state those functions belong to, then the server, and the log
    // capture last.
    testing_support::LogCapture log;
    devserver::GameScript script = devserver::DefaultGameScript();
    std::unique_ptr<devserver::GameServer> server;
    lua::State state;
    engine::Engine engine;
    host::clientZivuApp* app = nullptr;
};

TEST_F(NetBindingsTest, RoundTripFromLua) {
    StartServerAndConnect();
    // After the event id come name and value pairs. A Lua sequence is sent as a JSON array and a
    // table with string keys as an object, also when nested.
    Lua("client:SendClientCall(20004, 'name', 'abc', 'list', {1, 'x', {a = 1}})");
    ASSERT_TRUE(StepUntil([&] { return Count("packets") == 1; }));
    EXPECT_EQ(server->Requests().at(0).text,
              R"({"e":20004,"c":1,"p":{"name":"abc","list":[1,"x",{"a":1}]}})");
    Lua(R"(local m = packets[1]
           assert(m.e == 20004 and m.r == 1)
           assert(m.p.name == 'abc' and m.p.list[1] == 1 and m.p.list[2] == 'x' and m.p.list[3].a == 1))");

    Lua("client:SendClientCall(20005)");
    ASSERT_TRUE(StepUntil([&] { return Count("packets") == 2; }));
    // A JSON null arrives as the Zivu.null marker. A plain nil would make the key vanish from the
    // table.
    Lua("local p = packets[2].p assert(p.v == Zivu.null and p.n == 2.5 and p.s == 't')");

    // Logging in: the reply, then the bundle's members one by one, never the bundle itself.
    Lua("client:SendClientCall(3)");
    // Two packets so far, plus the login reply and the two bundle members, 101 and 205, make five.
    ASSERT_TRUE(StepUntil([&] { return Count("packets") == 5; }));
    Lua(R"(assert(packets[3].e == 3 and packets[3].r == 1)
           assert(packets[4].e == 101 and packets[4].r == 1 and packets[4].p.gold == 5)
           assert(packets[5].e == 205 and packets[5].p[1] == 1 and packets[5].p[2] == 2))");

    // The server answers and closes: the reply, then the disconnection notice (-1, 1, {}).
    Lua("client:SendClientCall(20009)");
    ASSERT_TRUE(StepUntil([&] { return Count("packets") == 7; }));
    // An empty table, not nil, comes with the notice, so a handler can index it. The loop checks
    // that 9998, the id under which a bundle travels, never reached the script.
    Lua(R"(assert(packets[6].e == 20009)
           local m = packets[7]
           assert(m.e == -1 and m.r == 1 and type(m.p) == 'table' and next(m.p) == nil)
           assert(not client:IsConnecting())
           for _, m in ipairs(packets) do assert(m.e ~= 9998) end)");
}

// Scripts reach the glue through clientZivuApp.Instance. The functions installed that way replace the
// fixture's and hear a reply, a push that closes the connection, and the disconnection notice once.
TEST_F(NetBindingsTest, FunctionsInstalledThroughInstanceHearAPushAndTheDisconnectionOnce) {
    // StartServerAndConnect is not used here because it waits for the fixture's own status
    // callback, which this test replaces before connecting.
    server = std::make_unique<devserver::GameServer>(script);
    ASSERT_EQ(server->Start(0), "");
    Event::fireIn("onResourceInitFinish");
    engine.Step(0);
    Lua(R"(heard = {}
           local app = clientZivuApp.Instance
           app:SetConnectStateCall(function(ok) heard[#heard + 1] = {status = ok} end)
           app:SetNetPacketCall(function(e, r, p) heard[#heard + 1] = {e = e, r = r, p = p} end)
           client = Zivu.ZivuClient.app
           client:ConnectServer('127.0.0.1', )" +
        std::to_string(server->Port()) + ")");
    ASSERT_TRUE(StepUntil([&] { return Count("heard") == 1; }));
    // A round trip first, so the server holds the session that the push goes to.
    Lua("assert(heard[1].status == true) client:SendClientCall(20004, 'hero', 'Aster')");
    ASSERT_TRUE(StepUntil([&] { return Count("heard") == 2; }));

    devserver::ScriptedMessage push;
    push.e = 20100;
    push.p = nlohmann::ordered_json{{"notice", "ready"}};
    push.close = true;
    ASSERT_EQ(server->Push(push), "");
    // The four entries are the connect status, the echo, the push and the disconnection notice.
    ASSERT_TRUE(StepUntil([&] { return Count("heard") == 4; }));
    Lua(R"(assert(heard[2].e == 20004 and heard[2].p.hero == 'Aster')
           assert(heard[3].e == 20100 and heard[3].r == 1 and heard[3].p.notice == 'ready')
           local m = heard[4]
           assert(m.e == -1 and m.r == 1 and next(m.p) == nil)
           client:OnDisconnected('lost again')
           client:Close())");
    // The chunk above reported the loss again and closed the client. These frames give a second
    // notice the chance to show up, and the count must stay at four.
    for (int i = 0; i < 5; ++i) engine.Step(0);
    EXPECT_EQ(Count("heard"), 4u);
    // Both tables stay empty because installing a function replaces the earlier one instead of
    // adding a listener.
    EXPECT_EQ(Count("packets") + Count("status"), 0u);

    engine.DestroyImmediate(&app->node());
    Lua("assert(clientZivuApp.Instance == nil)");
}

TEST_F(NetBindingsTest, ArgumentsTheClientRefusesAreNotSent) {
    StartServerAndConnect();
    // Unsupported value types and an odd argument count are logged and the call returns normally.
    // A table that contains itself and an event id that is not an integer raise Lua errors, which
    // is why those two go through pcall. Only the last two calls reach the server.
    Lua(R"(client:SendClientCall(20000, 'flag', true)
           client:SendClientCall(20000, 'f', print)
           client:SendClientCall(20000, 'odd')
           local t = {} t.self = t
           local ok, err = pcall(client.SendClientCall, client, 20000, 'k', {t})
           assert(not ok and err:find('nested too deeply'), err)
           ok, err = pcall(client.SendClientCall, client, 'x')
           assert(not ok and err:find('integer expected'), err)
           client:SendClientCall(20002, 'name', 'a\255b')
           client:SendClientCall(20001))");
    EXPECT_TRUE(log.Has("=====----不支持的数据对象类型 boolean"));
    EXPECT_TRUE(log.Has("=====----不支持的数据对象类型 function"));
    EXPECT_TRUE(log.Has("ZivuClient: 参数个数不正确，应为2的整数倍"));
    ASSERT_TRUE(server->WaitForRequests(2, std::chrono::seconds(5)));
    // Frames go out in call order, so the first one to arrive shows nothing was sent before it. Refused
    // argument lists use up no call id; a string that is not UTF-8 goes out with U+FFFD for the bad byte.
    EXPECT_EQ(server->Requests().at(0).text,
              "{\"e\":20002,\"c\":1,\"p\":{\"name\":\"a\xEF\xBF\xBD"
              "b\"}}");
    // A call without arguments carries no "p" member at all.
    EXPECT_EQ(server->Requests().at(1).text, R"({"e":20001,"c":2})");

    // Unlike the arrays sent by SendClientCall, this conversion writes positions as string keys:
    // {2} becomes an object with "1" set to 2. The boolean is left out.
    Lua(R"(local j = client:AnalyzeTableToJson({1, 'x', k = {2}, skip = true})
           assert(j['1'] == 1 and j['2'] == 'x' and j.k['1'] == 2 and j.skip == nil))");
}

TEST_F(NetBindingsTest, RequestsWhileDisconnectedAreCachedForLater) {
    Event::fireIn("onResourceInitFinish");
    engine.Step(0);
    // A call made without a connection goes into the cache by itself, next to the one saved
    // explicitly. Flushing now returns false and keeps both, as the size check below shows.
    Lua(R"(client = Zivu.ZivuClient.app
           client:SendClientCall(20005, 'a', 1)
           client:SaveRequestToCache(20006, 'b', 'x')
           assert(client:SendRequestToCache() == false))");
    EXPECT_EQ(ZivuClient::app()->requestCacheSize(), 2u);
    server = std::make_unique<devserver::GameServer>(script);
    ASSERT_EQ(server->Start(0), "");
    Lua("client:ConnectServer('127.0.0.1', " + std::to_string(server->Port()) + ")");
    ASSERT_TRUE(StepUntil([&] { return Count("status") == 1; }));
    Lua("assert(client:SendRequestToCache() == true)");
    ASSERT_TRUE(server->WaitForRequests(2, std::chrono::seconds(5)));
    // The cached calls leave in the order they were stored, numbered 1 and 2.
    EXPECT_EQ(server->Requests().at(0).text, R"({"e":20005,"c":1,"p":{"a":1}})");
    EXPECT_EQ(server->Requests().at(1).text, R"({"e":20006,"c":2,"p":{"b":"x"}})");
}

TEST_F(NetBindingsTest, ClientKeptByAScriptIsRefusedOnceDestroyed) {
    Event::fireIn("onResourceInitFinish");
    engine.Step(0);
    Lua("kept = Zivu.ZivuClient.app assert(kept and not kept:IsConnecting())");
    Lua("assert(Zivu.ZivuClient.New() == nil)");  // one instance only
    // Destroying the component's node also ends the client, while the script still holds its
    // reference. Using that reference must raise a Lua error that pcall can catch.
    engine.DestroyImmediate(&app->node());
    Lua(R"(assert(Zivu.ZivuClient.app == nil)
           local ok, err = pcall(function() return kept:IsConnecting() end)
           assert(not ok and err:find('the ZivuClient was destroyed'), err))");
}

TEST_F(NetBindingsTest, NetDatasIsAListOfValuesForTheScripts) {
    Lua("assert(Zivu.ZivuClient.netDatas == nil)");  // no client yet
    Event::fireIn("onResourceInitFinish");
    engine.Step(0);
    // Assigning replaces the whole list, and its elements may be of mixed types. Assigning
    // something other than a sequence raises an error and leaves the two stored entries in place,
    // which the C++ checks below confirm.
    Lua(R"(local list = Zivu.ZivuClient.netDatas
           assert(type(list) == 'table' and #list == 0)
           Zivu.ZivuClient.netDatas = {{hero = 'Aster'}, 5}
           local again = Zivu.ZivuClient.netDatas
           assert(#again == 2 and again[1].hero == 'Aster' and again[2] == 5)
           local ok, err = pcall(function() Zivu.ZivuClient.netDatas = 'x' end)
           assert(not ok and err:find('sequence'), err))");
    ASSERT_EQ(ZivuClient::netDatas.size(), 2u);
    EXPECT_EQ(ZivuClient::netDatas[0].dump(), R"({"hero":"Aster"})");
}

TEST_F(NetBindingsTest, GlueHandlersAreCallableFromLua) {
    // Drive calls the handlers directly, with no server or client. The 5 and the true in the first
    // call are dropped, since only strings are passed on. The 9998 bundle is split into its
    // members, so the key '101' becomes event 101, and a key that is not a number raises an error.
    ASSERT_TRUE(state.DoString(R"(
        function Drive(app)
          texts = {}
          app:SetWindEventCall(function(...) texts[#texts + 1] = table.concat({...}, ',') end)
          app:onWindEventToLua('evt', {5, 'hello', true, 'again'})
          app:onEventBackFromServer(9998, 1, {['101'] = {gold = 5}})
          app:fireServerEvent(7, 0, {1, 2, Zivu.null})
          app:onConnectStatus(false)
          local ok, err = pcall(app.onEventBackFromServer, app, 9998, 1, {x = 1})
          assert(not ok and err:find('is not an event id'), err)
        end)"));
    state.Call("Drive", app);
    // Exactly two packets, one from the bundle and one from fireServerEvent, also show that the
    // refused bundle delivered nothing.
    Lua(R"(assert(texts[1] == 'evt,hello,again')
           assert(packets[1].e == 101 and packets[1].p.gold == 5)
           assert(packets[2].e == 7 and packets[2].r == 0 and packets[2].p[2] == 2 and packets[2].p[3] == Zivu.null)
           assert(#packets == 2 and status[1] == false))");
}

TEST_F(NetBindingsTest, CreateHttpRequestMakesARequestThatStartsWhenAsked) {
    // The facade and the timers are process-wide singletons, so they are reset here and again at
    // the end to keep state from passing between tests.
    host::AppFacade::Reset();
    ui::Timers::Instance().Clear();
    engine.CreateNode(host::ManagerName::Game);
    engine.CreateNode("UI")->AddComponent<ui::UIStage>();
    devserver::DevServer web(devserver::Options{});
    ASSERT_EQ(web.Start(), "");

    // The script function looks the manager up on each call: it yields nil until the facade has
    // one registered, and the same state sees it right afterwards.
    Lua("assert(GetNetManager() == nil)");
    host::AppFacade::Instance().AddManager<host::NetworkManager>(host::ManagerName::Network);
    Lua("assert(GetNetManager() ~= nil)");

    // Setting method to 'post' turns IsPost on, and AddPostData builds the body as a JSON object,
    // here {"action":"9"}. The request is kept in a global so that a later chunk can start it.
    Lua(R"(answers = {}
           data = HttpData.New(')" +
        web.BaseUrl() + R"(/')
           data.method = 'post'
           data.retryCount = 0
           data:AddPostData('action', '9')
           assert(data.IsPost and data.body == '{"action":"9"}' and data:GetCurUrl():find('/$'))
           request = Zivu.ZivuClient.CreateHTTPRequest(data, function(r) answer = r answers[#answers + 1] = r end))");
    EXPECT_TRUE(log.Has("===------ CreateHTTPRequest "));
    // Creating the request must not send it: five frames pass and the callback stays silent until
    // Start is called.
    for (int i = 0; i < 5; ++i) engine.Step(0);
    Lua("assert(answer == nil)");  // not started yet

    Lua("request:Start()");
    ASSERT_TRUE(StepUntil([&] { return Count("answers") == 1; }));
    // An empty Error means the request itself succeeded; the text search then checks the server's
    // own result code in the body.
    Lua(R"(assert(answer.Error == '' and answer:GetResponseText():find('"code":0'), answer.Error))");
    web.Stop();
    host::AppFacade::Reset();
    ui::Timers::Instance().Clear();
}

}  // namespace
