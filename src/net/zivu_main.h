#pragma once
// The network glue between the game-server client and the scripts.
//
// ZivuMain drains the network event queue once per frame, the in half and then the out half, so every
// fired event reaches its handler on the main thread in the frame after it was fired. It owns the
// game-server client and marks its node tree to survive scene loads.
//
// clientZivuApp (a scene component; the content's scene carries it) registers for the client's events when
// it starts and forwards them to the three Lua functions that the scripts install: server events
// (event id, return code, payload), connection status (bool) and text events (event id, strings). The login
// bundle (event 9998 with return code 1) is split into one server event per member. Every server event
// also goes to EventManager's listeners. An installed function stays until replaced or removed; Set...
// releases the function it replaces. A function from a closed or restarted Lua state is skipped.
// clientZivuApp::Instance() is how the scripts reach the component to install their functions: the first
// one that awoke, while it lives (nullptr otherwise; a second one is never the instance).
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.h"
#include "lua/reference.h"
#include "net/event.h"
#include "net/zivu_client.h"

namespace Zivu {

class ZivuMain : public engine::Component {
  public:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Creates the game-server client; false when one exists already (the client logs the error).
    bool initZivuClient();
    ZivuClient* client() const { return m_client.get(); }

  private:
    std::unique_ptr<ZivuClient> m_client;
};

// Makes "clientZivuApp" known to the component registry, so scenes can carry it.
void RegisterNetComponents();

}  // namespace Zivu

namespace host {

class clientZivuApp : public Zivu::ZivuMain, public Zivu::EventTarget {
  public:
    static clientZivuApp* Instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SetNetPacketCall(lua::Function luaFunction);
    void RemoveNetPacketCall();
    void SetConnectStateCall(lua::Function luaFunction);
    void RemoveConnectStateCall();
    void SetWindEventCall(lua::Function luaFunction);
    void RemoveWindEventCall();
    const lua::Function& netPacketCall() const { return m_netPacketCall; }
    const lua::Function& connectStateCall() const { return m_connectStateCall; }
    const lua::Function& windEventCall() const { return m_windEventCall; }

    // The handlers of the queue's events, also callable directly.
    void onResourceInitFinish();
    void onConnectStatus(bool bSuccess);
    // Throws std::invalid_argument when a login bundle is not an object or a member name is not a decimal
    // int32 (the queue logs it as a handler failure); the members before it are delivered.
    void onEventBackFromServer(int32_t eventid, int32_t retcode, const Zivu::Json& result);
    void fireServerEvent(int32_t eventid, int32_t retcode, const Zivu::Json& result);
    // `args`: the elements that are strings go to the script, in order; others are left out.
    void onWindEventToLua(const std::string& eventid, const Zivu::Json& args);

    Method FindMethod(const std::string& name) override;
    std::string TargetName() const override { return "clientZivuApp"; }

  private:
    void OnResourceInitFinishEvent(const Zivu::EventArgs& args);
    void OnConnectStatusEvent(const Zivu::EventArgs& args);
    void OnEventBackFromServerEvent(const Zivu::EventArgs& args);
    void OnWindEventToLuaEvent(const Zivu::EventArgs& args);

    lua::Function m_netPacketCall;
    lua::Function m_windEventCall;
    lua::Function m_connectStateCall;
};

}  // namespace host
