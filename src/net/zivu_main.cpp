/*
 * Drives the network side of a scene once per frame: Update drains the event queue, whose entries
 * reach the component through the names it registered in Start and resolves in FindMethod. The
 * small adapters at the end unpack the untyped arguments, and the typed handlers then pass them to
 * native listeners and to the installed Lua functions. The client does not exist from the start;
 * it is created when the resource event arrives and torn down in OnDestroy, after the component
 * has left the queue. A file-level handle holds the instance that scripts look up.
 */
#include "net/zivu_main.h"

#include <charconv>
#include <map>
#include <stdexcept>

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "net/dbg.h"
#include "net/event_manager.h"
#include "net/lua_payload.h"

namespace Zivu {

void ZivuMain::Awake() {
    engine().DontDestroyOnLoad(&node());
}

void ZivuMain::Update() {
    Event::processInEvents();
    Event::processOutEvents();
}

void ZivuMain::OnDestroy() {
    // Null when the resource event never arrived or an earlier call already tore the client down.
    // destroy() runs while the object is still owned, before the memory goes.
    if (!m_client) return;
    m_client->destroy();
    m_client.reset();
}

bool ZivuMain::initZivuClient() {
    // The new client goes through a local first, so a refused creation leaves a running m_client
    // untouched.
    std::unique_ptr<ZivuClient> client = ZivuClient::Create();
    if (!client) return false;
    m_client = std::move(client);
    return true;
}

void RegisterNetComponents() {
    engine::ComponentRegistry::Register<host::clientZivuApp>("clientZivuApp");
}

}  // namespace Zivu

namespace host {
namespace {

engine::Handle<clientZivuApp> g_instance;  // reads empty once that component is destroyed

// Replaces an installed function, releasing the old one first.
void Install(lua::Function& slot, lua::Function luaFunction) {
    if (slot.valid()) slot.Release();
    slot = std::move(luaFunction);
}

void Uninstall(lua::Function& slot) {
    slot.Release();
    // The slot goes back to the empty function it held before the first Set call, so later events
    // skip it.
    slot = lua::Function();
}

// A bundle member's name as an event id: the whole name is a decimal int32.
int32_t BundleMemberId(const std::string& name) {
    int32_t id = 0;
    const char* end = name.data() + name.size();
    const auto [at, ec] = std::from_chars(name.data(), end, id);
    // Each test stops a different input: "abc" and "3000000000" set ec, while "12a" parses as 12
    // but stops before the end. "-3" is accepted.
    if (ec != std::errc() || at != end || name.empty())
        throw std::invalid_argument("login bundle member \"" + name + "\" is not an event id");
    return id;
}

}  // namespace

clientZivuApp* clientZivuApp::Instance() {
    return g_instance.Get();
}

void clientZivuApp::Awake() {
    ZivuMain::Awake();
    // Tested only on awakening: a component that awoke while another held the place is not
    // promoted when that one goes.
    if (!g_instance) g_instance = this;
}

void clientZivuApp::Start() {
    Zivu::Dbg::Warning("===--- 222 clientapp::start()");
    // The last argument of each registration must be a key of the table in FindMethod.
    Zivu::Event::registerIn("onResourceInitFinish", this, "onResourceInitFinish");
    Zivu::Event::registerOut("onConnectStatus", this, "onConnectStatus");
    Zivu::Event::registerOut("onEventBackFromServer", this, "onEventBackFromServer");
    Zivu::Event::registerOut("onWindEventToLua", this, "onWindEventToLua");
}

// The queue keeps raw targets: a destroyed component must leave it before its memory goes.
void clientZivuApp::OnDestroy() {
    // Only the holder clears the handle, so destroying a second component leaves the first
    // reachable.
    if (g_instance.Get() == this) g_instance.Reset();
    Zivu::Event::deregisterIn(this);
    Zivu::Event::deregisterOut(this);
    ZivuMain::OnDestroy();
}

Zivu::EventTarget::Method clientZivuApp::FindMethod(const std::string& name) {
    using Member = void (clientZivuApp::*)(const Zivu::EventArgs&);
    // Built once, on the first lookup, and shared by all components; it therefore stores member
    // pointers and no object. An unknown name gives an empty Method.
    static const std::map<std::string, Member> kMethods{
        {"onResourceInitFinish", &clientZivuApp::OnResourceInitFinishEvent},
        {"onConnectStatus", &clientZivuApp::OnConnectStatusEvent},
        {"onEventBackFromServer", &clientZivuApp::OnEventBackFromServerEvent},
        {"onWindEventToLua", &clientZivuApp::OnWindEventToLuaEvent},
    };
    const auto it = kMethods.find(name);
    if (it == kMethods.end()) return {};
    // Entries already taken from the queue may outlive the component; they then do nothing.
    return [self = engine::Handle<clientZivuApp>(this), method = it->second](const Zivu::EventArgs& args) {
        if (clientZivuApp* app = self.Get()) (app->*method)(args);
    };
}

void clientZivuApp::SetNetPacketCall(lua::Function luaFunction) {
    Install(m_netPacketCall, std::move(luaFunction));
}
void clientZivuApp::RemoveNetPacketCall() {
    Uninstall(m_netPacketCall);
}
void clientZivuApp::SetConnectStateCall(lua::Function luaFunction) {
    Install(m_connectStateCall, std::move(luaFunction));
}
void clientZivuApp::RemoveConnectStateCall() {
    Uninstall(m_connectStateCall);
}
void clientZivuApp::SetWindEventCall(lua::Function luaFunction) {
    Install(m_windEventCall, std::move(luaFunction));
}
void clientZivuApp::RemoveWindEventCall() {
    Uninstall(m_windEventCall);
}

// ------------------------------------------------------------------------------------------- handlers

void clientZivuApp::onResourceInitFinish() {
    // A repeated event changes nothing here: the result is ignored and the first client stays.
    initZivuClient();
}

void clientZivuApp::onConnectStatus(bool bSuccess) {
    Zivu::Dbg::Warning(std::string("===--- clientZivuApp onConnectStatus ") + (bSuccess ? "True" : "False"));
    const lua::Function call = m_connectStateCall;  // the script may replace it while it runs
    if (call.valid())
        call.CallPushing([bSuccess](lua_State* L) {
            lua_pushboolean(L, bSuccess);
            return 1;
        });
}

void clientZivuApp::onEventBackFromServer(int32_t eventid, int32_t retcode, const Zivu::Json& result) {
    // With event 9998, code 1 and payload {"3": A, "20011": B}, the listeners get (3, 1, A) and
    // (20011, 1, B) but not 9998 itself; an empty object sends nothing. A login with another code
    // passes through whole. Members go straight to fireServerEvent, so a bundle is not split a
    // second time.
    if (eventid != Zivu::ProtoID_Login || retcode != 1) {
        fireServerEvent(eventid, retcode, result);
        return;
    }
    if (!result.is_object()) throw std::invalid_argument("login bundle payload is not an object");
    for (auto member = result.begin(); member != result.end(); ++member)
        fireServerEvent(BundleMemberId(member.key()), 1, member.value());
}

void clientZivuApp::fireServerEvent(int32_t eventid, int32_t retcode, const Zivu::Json& result) {
    const Zivu::NetMessageEvent message{eventid, retcode, result};
    // Native listeners run before the script, and also when no Lua function is installed.
    Zivu::EventManager::Instance().Send<Zivu::NetMessageEvent>(eventid, &message);
    // Called through a copy, as the script may replace or remove the installed function during the
    // call.
    const lua::Function call = m_netPacketCall;
    if (call.valid())
        call.CallPushing([&](lua_State* L) {
            lua_pushnumber(L, eventid);
            lua_pushnumber(L, retcode);
            Zivu::PushPayload(L, result);
            return 3;
        });
}

void clientZivuApp::onWindEventToLua(const std::string& eventid, const Zivu::Json& args) {
    const lua::Function call = m_windEventCall;
    if (call.valid())
        call.CallPushing([&](lua_State* L) {
            // Counts the values pushed, starting with the id. For ["a", 5, "b"] the script gets
            // the id, "a" and "b" and count ends at 3, so strings after a skipped element move up
            // one place.
            int count = 1;
            lua_pushlstring(L, eventid.data(), eventid.size());
            if (!args.is_array()) return count;
            for (const Zivu::Json& arg : args) {
                if (!arg.is_string()) continue;
                const auto& text = arg.get_ref<const std::string&>();
                // Lua guarantees only a limited number of free stack slots, so a long list has to
                // ask for more. If the stack cannot grow, the strings pushed so far are still
                // delivered.
                if (!lua_checkstack(L, 1)) break;
                lua_pushlstring(L, text.data(), text.size());
                ++count;
            }
            return count;
        });
}

// ------------------------------------------------------------------------------- queue adapters

void clientZivuApp::OnResourceInitFinishEvent(const Zivu::EventArgs&) {
    onResourceInitFinish();
}

void clientZivuApp::OnConnectStatusEvent(const Zivu::EventArgs& args) {
    // A missing or wrongly typed argument throws here, before the handler has done anything.
    onConnectStatus(args.at(0).get<bool>());
}

void clientZivuApp::OnEventBackFromServerEvent(const Zivu::EventArgs& args) {
    // The payload is optional: an event with just id and code is passed on with a null one.
    onEventBackFromServer(args.at(0).get<int32_t>(), args.at(1).get<int32_t>(),
                          args.size() > 2 ? args[2] : Zivu::Json());
}

void clientZivuApp::OnWindEventToLuaEvent(const Zivu::EventArgs& args) {
    // Without a second argument the script gets the id alone.
    onWindEventToLua(args.at(0).get<std::string>(), args.size() > 1 ? args[1] : Zivu::Json::array());
}

}  // namespace host
