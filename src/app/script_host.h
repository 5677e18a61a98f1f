#pragma once
// The host that `gamehost exec`, `console` and `api` run Lua in: an engine whose "GameManager" node
// carries the Lua manager with every binding and every component type, and, when asked, an application
// package's content (its streaming assets and built-in manifests activated, so UI packages and assets
// load) and a data folder (files, stored settings).
#include <memory>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "lua/state.h"

namespace app {

struct ScriptHostOptions {
    std::string app;       // an application package (folder or zip); empty for none
    std::string dataDir;   // the data folder; empty: the package's default one, or none without a package
    bool verbose = false;  // echo the whole engine log on stderr, not only its errors
    bool stopOnLuaError = false;  // the first "Lua error" of the log stops the frames (kept in luaError)
};

class ScriptHost {
  public:
    explicit ScriptHost(ScriptHostOptions options);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Builds the engine and the Lua state; false with a message for a bad package or data folder, a Lua
    // state that does not start or a package whose manifests fail to load.
    bool Open(std::string& error);

    engine::Engine& engine() { return *m_engine; }
    lua::State& state();
    // Makes `require` look for "name.lua" (dots as folders) in `folder` before the host's own scripts.
    void AddModuleFolder(const std::string& folder);
    // The first Lua error of the log with its traceback (with stopOnLuaError).
    const std::optional<std::string>& luaError() const { return m_luaError; }
    // Set by SIGINT/SIGTERM, by the first Lua error with stopOnLuaError, or by Stop().
    const std::atomic<bool>& stopFlag() const;
    void Stop();

  private:
    bool InstallPackage(std::string& error);
    bool InitializeContent(std::string& error);

    ScriptHostOptions m_options;
    std::unique_ptr<engine::Engine> m_engine;
    int m_logListener = 0;
    std::optional<std::string> m_luaError;
};

}  // namespace app
