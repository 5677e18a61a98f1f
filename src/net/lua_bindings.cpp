// Lua bindings of the networking classes. Each binding checks its arguments, calls the C++ API and pushes
// the results; nothing raises a Lua error past a C++ object (the binder raises after the call's objects
// are gone, and turns the exceptions thrown here into Lua errors).
//
// Index: [SECTION] game-server client · [SECTION] network glue · [SECTION] HTTP ·
// [SECTION] null sentinel and GetNetManager · [SECTION] registration
#include "net/lua_bindings.h"

#include <lua.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "framework/framework_managers.h"
#include "lua/class_binder.h"
#include "lua/delegate.h"
#include "lua/state.h"
#include "net/dbg.h"
#include "net/http_data.h"
#include "net/http_request.h"
#include "net/http_response.h"
#include "net/lua_payload.h"
#include "net/zivu_client.h"
#include "net/zivu_main.h"

namespace Zivu {
namespace {

using host::clientZivuApp;
using host::HttpData;
using host::HTTPRequest;
using host::HTTPResponse;

// ------------------------------------------------------------------------ [SECTION] game-server client

// Scripts may keep the client after its owner destroyed it; such a client is refused instead of reached.
ZivuClient& Live(ZivuClient& client) {
    // Compares addresses only, so nothing is read from the object before it is known to be the
    // current client. The exception reaches the script as a Lua error through the binder.
    if (&client != ZivuClient::app()) throw std::runtime_error("the ZivuClient was destroyed");
    return client;
}

// Turns a member function pointer into a callable that takes the client as its first parameter and
// runs Live before the call. The parameter types are spelled out from the pointer, so the wrapper
// keeps the signature of the method it stands for.
template <class R, class... A>
auto OnLive(R (ZivuClient::*method)(A...)) {
    // Only the member pointer is captured, by value, so the wrapper can outlive the binding call.
    // The forward moves by-value arguments such as strings on and keeps reference parameters as
    // references.
    return [method](ZivuClient& client, A... args) -> R {
        return (Live(client).*method)(std::forward<A>(args)...);
    };
}
// Constness is part of a member pointer's type, so the overload above cannot match a const method;
// this one does the same work for those.
template <class R, class... A>
auto OnLive(R (ZivuClient::*method)(A...) const) {
    return [method](ZivuClient& client, A... args) -> R {
        return (Live(client).*method)(std::forward<A>(args)...);
    };
}

// client:SendClientCall(requestEvent, key, value, ...) and client:SaveRequestToCache(requestEvent, ...).
auto RequestWithArguments(void (ZivuClient::*call)(int32_t, const std::vector<ScriptValue>&)) {
    // Needs the raw Lua stack because the number of arguments varies. Slot 1 is the client, slot 2
    // the event and the values start at slot 3.
    return [call](lua_State* L, ZivuClient& self) {
        ZivuClient& client = Live(self);
        const int32_t requestEvent = lua::Argument<int32_t>(L, 2);
        // The count is taken once, before the conversions push and pop on the same stack. For
        // client:SendClientCall(7, "a", nil, 5) it is 5, so slots 3 to 5 give three arguments. The
        // nil in the middle keeps its place, and an explicit nil at the end counts as well.
        const int top = lua_gettop(L);
        std::vector<ScriptValue> arguments;
        for (int i = 3; i <= top; ++i) arguments.push_back(ToScriptValue(L, i));
        (client.*call)(requestEvent, arguments);
        return 0;
    };
}

// The completion of a request made for the scripts: the Lua function with the response, while it is valid.
HTTPRequest::DoneCall ResponseCall(lua::Function callback) {
    // The result arrives in a later frame than the request, so validity is tested at the moment of
    // the call and not when the request is made. With a function that is no longer valid the
    // response is dropped silently.
    return [callback = std::move(callback)](const HTTPResponse& response) {
        if (callback.valid()) callback.Call(response);
    };
}

void BindZivuClient(lua::State& state) {
    // Every instance method here passes through Live, either by OnLive, by RequestWithArguments or
    // directly in the lambda. A new instance method needs the same guard, because a script can
    // hold a client longer than its owner does. The statics take no client and test app()
    // themselves where they depend on one.
    lua::Class<ZivuClient>(state, "Zivu", "ZivuClient")
        .Static("New", [] { return lua::Owned<ZivuClient>{ZivuClient::Create().release()}; })
        .StaticProperty("app", [] { return ZivuClient::app(); })
        .Static("CreateHTTPRequest",
                [](const HttpData& httpData, lua::Function callback) {
                    // The request is returned without being started; nothing is sent until the
                    // script calls Start on it. Apart from this log line the function does the
                    // same as HTTPRequest.New.
                    Dbg::Warning("===------ CreateHTTPRequest ");
                    return HTTPRequest(httpData, ResponseCall(std::move(callback)));
                })
        .Method("ConnectServer", OnLive(&ZivuClient::ConnectServer))
        .Method("IsConnecting", OnLive(&ZivuClient::IsConnecting))
        .Method("SendRequestToCache", OnLive(&ZivuClient::SendRequestToCache))
        .Method("ClearRequestCache", OnLive(&ZivuClient::ClearRequestCache))
        .Method("Close", OnLive(&ZivuClient::Close))
        .Method("reset", OnLive(&ZivuClient::reset))
        .Method("OnDisconnected", OnLive(&ZivuClient::OnDisconnected))
        .Method("OnEnterGameStatus", OnLive(&ZivuClient::OnEnterGameStatus))
        .Method("installEvents", OnLive(&ZivuClient::installEvents))
        .Method("initZivuClient", OnLive(&ZivuClient::initZivuClient))
        .Method("OnRegister", OnLive(&ZivuClient::OnRegister))
        .Method("OnRemove", OnLive(&ZivuClient::OnRemove))
        .Method("destroy", OnLive(&ZivuClient::destroy))
        .RawMethod("SendClientCall", RequestWithArguments(&ZivuClient::SendClientCall))
        .RawMethod("SaveRequestToCache", RequestWithArguments(&ZivuClient::SaveRequestToCache))
        // Zivu.ZivuClient.netDatas: reading gives a copy of the list as a sequence (nil while there is no
        // client); assigning a sequence, an empty table or nil replaces the whole list.
        .RawStaticProperty(
            "netDatas",
            [](lua_State* L) {
                // nil tells the script that there is no client, which differs from the empty table
                // it gets for a client with an empty list.
                if (!ZivuClient::app()) {
                    lua_pushnil(L);
                    return 1;
                }
                // The list is copied into a JSON value and then into a fresh Lua table. Changing
                // that table in the script leaves netDatas as it is until the table is assigned
                // back.
                PushPayload(L, Json(ZivuClient::netDatas));
                return 1;
            },
            [](lua_State* L) {
                if (!ZivuClient::app()) throw std::runtime_error("there is no ZivuClient");
                // Conversion and checks come before the assignment, so a refused value leaves the
                // old list untouched.
                Json list = ToJson(L, 1);
                // ToJson turns an empty Lua table into an empty object, since it cannot tell an
                // empty list from an empty map; here both that and nil mean an empty list. A table
                // such as {a = 1} stays a non-empty object and is refused by the next check.
                if (list.is_null() || (list.is_object() && list.empty())) list = Json::array();
                if (!list.is_array()) throw std::runtime_error("netDatas takes a sequence of values");
                ZivuClient::netDatas.assign(list.begin(), list.end());
                return 0;
            })
        .RawMethod("AnalyzeTableToJson", [](lua_State* L, ZivuClient& self) {
            Live(self);
            // ToScriptValue yields a ScriptTable pointer just for Lua tables, so this check is
            // what makes the std::get below succeed. Without it a number or string would end in a
            // bad_variant_access instead of an argument error that names the position.
            if (lua_type(L, 2) != LUA_TTABLE) throw lua::ArgumentError(2, "table");
            const ScriptValue table = ToScriptValue(L, 2);
            PushPayload(L, ZivuClient::AnalyzeTableToJson(*std::get<std::shared_ptr<ScriptTable>>(table.v)));
            return 1;
        });
}

// ------------------------------------------------------------------------------ [SECTION] network glue

// app:onEventBackFromServer(eventid, retcode, result) and app:fireServerEvent(...): `result` as JSON.
auto ServerEvent(void (clientZivuApp::*handler)(int32_t, int32_t, const Json&)) {
    // One factory serves both handlers because their signatures are the same. An explicit nil as
    // `result` becomes JSON null, while leaving the argument out raises an error, as ToJson has no
    // case for a missing value.
    return [handler](lua_State* L, clientZivuApp& app) {
        const int32_t eventid = lua::Argument<int32_t>(L, 2);
        const int32_t retcode = lua::Argument<int32_t>(L, 3);
        // The payload is fully converted before the handler runs, so a value without a JSON form
        // stops the call with no event delivered.
        const Json result = ToJson(L, 4);
        (app.*handler)(eventid, retcode, result);
        return 0;
    };
}

void BindGlue(lua::State& state) {
    lua::Class<ZivuMain>(state, "Zivu", "ZivuMain")
        .Base<engine::Component>()
        .Method("initZivuClient", &ZivuMain::initZivuClient);
    // The handlers are bound as plain member pointers, without a liveness wrapper like the one the
    // client has. The three further down use RawMethod because they read JSON arguments straight
    // from the stack.
    lua::Class<clientZivuApp>(state, "", "clientZivuApp")
        .Base<ZivuMain>()
        .StaticProperty("Instance", [] { return clientZivuApp::Instance(); })
        .Method("SetNetPacketCall", &clientZivuApp::SetNetPacketCall)
        .Method("RemoveNetPacketCall", &clientZivuApp::RemoveNetPacketCall)
        .Method("SetConnectStateCall", &clientZivuApp::SetConnectStateCall)
        .Method("RemoveConnectStateCall", &clientZivuApp::RemoveConnectStateCall)
        .Method("SetWindEventCall", &clientZivuApp::SetWindEventCall)
        .Method("RemoveWindEventCall", &clientZivuApp::RemoveWindEventCall)
        .Method("onResourceInitFinish", &clientZivuApp::onResourceInitFinish)
        .Method("onConnectStatus", &clientZivuApp::onConnectStatus)
        .RawMethod("onEventBackFromServer", ServerEvent(&clientZivuApp::onEventBackFromServer))
        .RawMethod("fireServerEvent", ServerEvent(&clientZivuApp::fireServerEvent))
        // app:onWindEventToLua(eventid, {values...}): the elements 1..#args.
        .RawMethod("onWindEventToLua", [](lua_State* L, clientZivuApp& app) {
            const std::string eventid = lua::Argument<std::string>(L, 2);
            Json args = Json::array();
            // Anything but a table, including a missing argument, leaves `args` an empty array,
            // and the event is still delivered.
            if (lua_type(L, 3) == LUA_TTABLE) {
                // Only the elements up to the table's length are read, so named keys are left out:
                // {10, 20, x = 1} arrives as [10, 20]. The raw read bypasses metamethods.
                const int n = static_cast<int>(lua_objlen(L, 3));
                for (int i = 1; i <= n; ++i) {
                    lua_rawgeti(L, 3, i);
                    args.push_back(ToJson(L, -1));
                    // Popping each element keeps the stack level, however long the list is, and
                    // makes index -1 the current element in the next round.
                    lua_pop(L, 1);
                }
            }
            app.onWindEventToLua(eventid, args);
            return 0;
        });
}

// -------------------------------------------------------------------------------------- [SECTION] HTTP

void BindHttp(lua::State& state) {
    // The lambdas around method, contentType, GetCurUrl and GetSB return by value, because a
    // deduced return type drops references. AddPostData is registered three times under one name;
    // the forms take two, three or four strings, the last of which is the value.
    lua::Class<HttpData>(state, "", "HttpData")
        .Constructor<std::string>()
        .Property(
            "method", [](HttpData& data) { return data.method(); },
            [](HttpData& data, const std::string& method) { data.SetMethod(method); })
        .Property("IsPost", &HttpData::IsPost)
        .Property("timeout", &HttpData::timeout, &HttpData::SetTimeout)
        .Property(
            "contentType", [](HttpData& data) { return data.contentType(); }, &HttpData::SetContentType)
        .Property("retryCount", &HttpData::maxRetryCount, &HttpData::SetRetryCount)
        .Property("body", &HttpData::body)
        .Method("AddCandidateUrl", &HttpData::AddCandidateUrl)
        .Method("AddPostData", [](HttpData& data, const std::string& key,
                                  const std::string& value) { data.AddPostData(key, value); })
        .Method("AddPostData", [](HttpData& data, const std::string& key1, const std::string& key2,
                                  const std::string& value) { data.AddPostData(key1, key2, value); })
        .Method("AddPostData",
                [](HttpData& data, const std::string& key1, const std::string& key2, const std::string& key3,
                   const std::string& value) { data.AddPostData(key1, key2, key3, value); })
        .Method("AddGetData", &HttpData::AddGetData)
        .Method("GetCurUrl", [](HttpData& data) { return data.GetCurUrl(); })
        .Method("GetSB", [](HttpData& data) { return data.GetSB(); })
        .Method("CheckRetryUrl", &HttpData::CheckRetryUrl);

    // HTTPRequest is bound as a value type: New returns a handle, and copies of it reach the same
    // request. The script sets isZip and the download event on that handle before it calls Start.
    lua::Class<HTTPRequest>(state, "", "HTTPRequest")
        .Static("New",
                [](const HttpData& httpData, lua::Function callback) {
                    return HTTPRequest(httpData, ResponseCall(std::move(callback)));
                })
        .Method("SetDownloadEvent",
                [](HTTPRequest& request, lua::Function callback) {
                    // This callback runs many times during one download, so validity is tested on
                    // every call. The captured function lives as long as the request keeps the
                    // event.
                    request.SetDownloadEvent([callback = std::move(callback)](int64_t bytes) {
                        if (callback.valid()) callback.Call(bytes);
                    });
                })
        .Method("Start", &HTTPRequest::Start)
        .Method("Retry", &HTTPRequest::Retry)
        .Method("Clear", &HTTPRequest::Clear)
        .Property("isZip", &HTTPRequest::isZip, &HTTPRequest::SetIsZip);

    // `Error` and `error` read the same string, as GetResponseText() and `responseStr` do. The C++
    // method Error is exposed as a property, so scripts write response.Error without parentheses.
    lua::Class<HTTPResponse>(state, "", "HTTPResponse")
        .Method("GetResponseText", [](HTTPResponse& response) { return response.GetResponseText(); })
        .Property("Error", [](HTTPResponse& response) { return response.Error(); })
        .ReadOnlyField("responseStr", &HTTPResponse::responseStr)
        .ReadOnlyField("error", &HTTPResponse::error)
        .ReadOnlyField("Url", &HTTPResponse::Url);
}

// ---------------------------------------------------------------- [SECTION] null sentinel and GetNetManager

// Zivu.null: the value of JSON null inside payloads.
void BindNull(lua::State& state) {
    // Raw reads and writes on the globals table avoid metamethods, which could run script code or
    // raise a Lua error here.
    lua_State* L = state.L();
    lua_pushliteral(L, "Zivu");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // The sentinel is set only when the global "Zivu" is already a table, so this step has to come
    // after whatever creates it; otherwise nothing is stored and no error is raised.
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "null");
        PushNull(L);
        // The stack holds the table at -3, the key at -2 and the sentinel at -1; the call removes
        // the last two.
        lua_rawset(L, -3);
    }
    // Removes the looked-up global in either case, table or not, so the stack ends as it began.
    lua_pop(L, 1);
}

// GetNetManager(): the framework's network manager of the manager registry, or nil.
void BindNetManager(lua::State& state) {
    // The class is bound with no methods of its own; scripts get what Component offers, plus a
    // type for the object that GetNetManager returns.
    lua::Class<host::NetworkManager>(state, "LuaFramework", "NetworkManager").Base<engine::Component>();
    lua::GlobalFunction(state, "", "GetNetManager", [] {
        return host::AppFacade::Instance().GetManager<host::NetworkManager>(host::ManagerName::Network);
    });
}

// ------------------------------------------------------------------------------ [SECTION] registration

constexpr void (*kBindings[])(lua::State&) = {&BindZivuClient, &BindGlue, &BindHttp, &BindNull,
                                              &BindNetManager};

}  // namespace

// Does nothing on a closed state. The binders run in the order of kBindings, where BindNull
// follows the two that bind classes under "Zivu"; keep that order when adding entries.
void RegisterNetBindings(lua::State& state) {
    if (!state.isOpen()) return;
    for (auto bind : kBindings) bind(state);
}

}  // namespace Zivu
