#pragma once
// LuaReloadHelper: a development aid of debug mode. It watches the game's Lua sources in the project
// folder (luaPath(), all subfolders) by their last-write times and re-runs only the scripts that changed,
// restarts the whole Lua state, or opens the scripts' tool frame, each through the registered Lua manager.
// The game manager takes the first snapshot when it is created in debug mode; the executable's
// `run --hot-reload` is the developer command that triggers the rest. Main thread only.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace host {

class LuaReloadHelper {
  public:
    using TimeMap = std::map<std::string, std::filesystem::file_time_type>;

    // The engine's data folder + "/Code/LuaFramework/Lua/".
    static std::string luaPath();

    // Fills both snapshots.
    static void Init();
    // Runs every file whose time changed since the previous check, by its path relative to luaPath()
    // with "/" separators, and logs "更新文件：" + the path. Files added since are not run (they count
    // from the next check); files deleted since are skipped.
    static void ReloadLuaFile();
    // ReStart of the registered Lua manager.
    static void ReloadAllFile();
    // OpenToolInLua of the registered Lua manager.
    static void OpenToolFrame();

    static inline TimeMap timeDic;      // snapshot of the previous check
    static inline TimeMap lastTimeDic;  // snapshot taken now
    static inline std::vector<std::string> reloadList;

  private:
    static void Snapshot(TimeMap& map);
};

}  // namespace host
