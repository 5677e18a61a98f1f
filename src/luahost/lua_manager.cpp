/*
 * Builds, starts, restarts and closes the Lua state together with its script loader and per-frame
 * driver. BuildState prepares a state without running a script; InitStart and ReStart then start
 * it, load the main script, call one of its globals and attach the driver. Close undoes all of
 * this, after which the forwarding calls report failure or do nothing until a new state is built.
 */
#include "luahost/lua_manager.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/node.h"
#include "engine/time.h"
#include "lua/native_libraries.h"

namespace host {
namespace {

// The function-local static is constructed on first use, so the registrar can be installed before
// any manager exists.
LuaManager::BindingRegistrar& Registrar() {
    static LuaManager::BindingRegistrar registrar;
    return registrar;
}

void LogCostTime(const char* when) {
    std::ostringstream text;
    text << "Lua.DoFile main " << when << " cost time: " << engine::Time::realtimeSinceStartup();
    engine::EngineLog::Log(text.str());
}

}  // namespace

void LuaManager::SetBindingRegistrar(BindingRegistrar registrar) {
    Registrar() = std::move(registrar);
}

// The started flag is cleared first, so the next InitStart runs the main script again in the new
// state.
void LuaManager::InitLua() {
    m_isStart = false;
    Close();  // a second build replaces the state and its driver
    BuildState();
}

// Expects Close to have run before it: the script reader holds a raw pointer to the loader, so
// replacing the loader under a living state would leave that state reading through a dead pointer.
void LuaManager::BuildState() {
    m_loader = std::make_unique<LuaLoader>();
    m_lua = std::make_unique<lua::State>();
    m_lua->SetScriptReader(
        [loader = m_loader.get()](std::string_view name) { return loader->ReadFile(name); });
    lua::OpenNativeLibraries(*m_lua);
    LuaConst::openLuaSocket = true;
    AddSearchPaths();
    if (Registrar()) Registrar()(*m_lua);
    m_lua->SetRoutineOwner(this);
    // A binding that left values behind must not shift the stack of later host calls.
    if (lua_gettop(m_lua->L()) > lua::State::kIdleStackTop) lua_settop(m_lua->L(), lua::State::kIdleStackTop);
}

// Search order matters because the loader returns the first match: in debug mode the game's folder
// comes before the binding layer's. Otherwise there is one folder, named by the lower-cased
// application name, so "MyGame" gives ".../mygame/lua".
void LuaManager::AddSearchPaths() {
    if (debugMode) {
        m_loader->AddSearchPath(LuaConst::luaDir());
        m_loader->AddSearchPath(LuaConst::bindingLuaDir());
        return;
    }
    std::string appName = AppConst::AppName;
    std::transform(appName.begin(), appName.end(), appName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    m_loader->AddSearchPath(engine::Application::persistentDataPath() + "/" + appName + "/lua");
}

bool LuaManager::InitStart(bool addFile) {
    if (m_isStart) {
        if (!addFile) return true;
        UpdateAllToRestart();
        return false;
    }
    if (!m_lua) {
        engine::EngineLog::Error("LuaManager: InitStart after Close; the Lua state is gone");
        return false;
    }
    // Set before any script runs, so a main script that calls InitStart itself takes the early
    // branch instead of running the main script twice.
    m_isStart = true;
    m_lua->Start();
    RunMainScript();
    AttachLoop();
    return true;
}

// The file has to run first because it defines the global `Main`; if it fails and leaves no such
// global, the call is skipped.
void LuaManager::RunMainScript() {
    LogCostTime("before");
    DoFile(kMainScript);
    LogCostTime("after");
    CallAndRelease("Main");
}

void LuaManager::AttachLoop() {
    // The driver on the game-manager object is the one this manager added.
    if (!m_loop) m_loop = engine::Handle<lua::FrameDriver>(node().AddComponent<lua::FrameDriver>());
    m_loop->Attach(*m_lua);
}

bool LuaManager::StartWithoutMain() {
    if (!m_lua || !m_lua->Start()) return false;
    m_isStart = true;
    AttachLoop();
    return true;
}

void LuaManager::UpdateAllToRestart() {
    CallAndRelease("UpdateAllToRestart");
}

// Close disposes the old state at once, so this must not be reached from inside a running Lua
// call; the script binding defers it to the end of the frame for that reason.
void LuaManager::ReStart() {
    const bool wasStarted = m_isStart;
    Close();
    BuildState();
    m_isStart = wasStarted;
    m_lua->Start();
    DoFile(kMainScript);
    CallAndRelease("restart");
    AttachLoop();
}

void LuaManager::OpenToolInLua() {
    DoFile(kMainScript);
    CallAndRelease("Fun_OpenToolFrame");
    engine::EngineLog::Log("ToOpenToolInLua");
}

bool LuaManager::DoFile(std::string_view filename) {
    return m_lua && m_lua->DoFile(filename);
}

bool LuaManager::DoString(std::string_view chunk) {
    return m_lua && m_lua->DoString(chunk, "LuaState");
}

std::optional<std::vector<lua::Value>> LuaManager::CallFunctionWith(std::string_view funcName,
                                                                    const std::vector<lua::Value>& args) {
    if (!m_lua) return std::nullopt;
    return m_lua->CallList(funcName, args);
}

lua::Function LuaManager::GetLuaFunction(std::string_view funcName) const {
    return m_lua ? m_lua->GetFunction(funcName) : lua::Function();
}

// Looks the global up on each call and gives the reference back straight after, so none outlives
// the call.
void LuaManager::CallAndRelease(std::string_view funcName) {
    lua::Function function = GetLuaFunction(funcName);
    if (!function) return;
    function.Call();
    function.Release();
}

void LuaManager::LuaGC() {
    if (m_lua) m_lua->Collect();
}

// The driver is detached first so that it no longer uses the state while it waits to be destroyed.
// A repeated call finds everything empty and does nothing.
void LuaManager::Close() {
    if (m_loop) {
        // Destroyed at the end of the frame: Close may run while the engine walks this node's components.
        m_loop->Detach();
        engine().Destroy(m_loop.Get());
        m_loop.Reset();
    }
    // The state goes before the loader because its script reader points into the loader.
    m_lua.reset();
    m_loader.reset();
}

}  // namespace host
