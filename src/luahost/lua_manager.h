#pragma once
// The Lua manager ("LuaManager"): owner of the one Lua state of the application.
//
// Created with the manager registration of start-up: it builds the state (native libraries, every
// subsystem's bindings through the registrar that the executable installs) without running a script.
// InitStart later runs "Main.lua.txt", calls its global `Main` and attaches the per-frame driver;
// ReStart replaces the state by a new one. Function references taken from an old state read as invalid
// after a restart or Close and are never called.
//
// Main thread only. Calls into Lua are protected: a Lua error is logged with its traceback and ends that
// call, and a missing function is no call and no error.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "framework/app_const.h"
#include "lua/frame_driver.h"
#include "lua/state.h"
#include "luahost/lua_loader.h"

namespace host {

class LuaManager : public engine::Component {
  public:
    using BindingRegistrar = std::function<void(lua::State&)>;
    static constexpr std::string_view kMainScript = "Main.lua.txt";

    // The one function that binds every subsystem's classes in a new state (set by the executable).
    static void SetBindingRegistrar(BindingRegistrar registrar);
    // The debug branches of the Lua host (search paths from the project folders, script reloading):
    // AppConst::DebugMode, or switched on for a run by a developer command.
    static inline bool debugMode = AppConst::DebugMode();

    void Awake() override { InitLua(); }
    void OnDestroy() override { Close(); }

    // Builds a new state; nothing runs in it yet.
    void InitLua();
    // First call: starts the state, runs the main script and `Main`, attaches the driver; true. Later
    // calls: with `addFile` calls the Lua global "UpdateAllToRestart" and returns false; else true.
    bool InitStart(bool addFile);
    void UpdateAllToRestart();
    // Closes the state, builds and starts a new one, runs the main script and "restart" (not `Main`).
    void ReStart();
    void OpenToolInLua();
    bool DoFile(std::string_view filename);
    // Runs a chunk under the chunk name "LuaState".
    bool DoString(std::string_view chunk);
    // Calls the global function of that name ("Module.Func" reaches a function in a global table). Nothing
    // when it does not exist or raised an error; otherwise its results.
    template <class... Args>
    std::optional<std::vector<lua::Value>> CallFunction(std::string_view funcName, Args&&... args) {
        if (!m_lua) return std::nullopt;
        return m_lua->Call(funcName, std::forward<Args>(args)...);
    }
    // The same with an argument list built at run time (the scripts' CallFunction).
    std::optional<std::vector<lua::Value>> CallFunctionWith(std::string_view funcName,
                                                            const std::vector<lua::Value>& args);
    // The function, or an invalid reference when there is none.
    lua::Function GetLuaFunction(std::string_view funcName) const;
    void LuaGC();
    // Destroys the per-frame driver, disposes the state and drops the loader (giving its assets back).
    void Close();

    // Starts the state and attaches the driver without the main script (a host that runs one script of
    // its own); counts as started.
    bool StartWithoutMain();

    lua::State* state() const { return m_lua.get(); }
    LuaLoader* loader() const { return m_loader.get(); }
    lua::FrameDriver* loop() const { return m_loop.Get(); }
    bool isStart() const { return m_isStart; }

  private:
    void BuildState();
    void AddSearchPaths();
    void RunMainScript();
    void AttachLoop();
    void CallAndRelease(std::string_view funcName);

    std::unique_ptr<lua::State> m_lua;
    std::unique_ptr<LuaLoader> m_loader;
    engine::Handle<lua::FrameDriver> m_loop;
    lua::Function m_spreadCall;  // calls f(unpack(args, 1, args.n)), for CallFunctionWith
    bool m_isStart = false;
};

}  // namespace host
