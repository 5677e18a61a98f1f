/*
 * Holds paths, name strings, switches and defaults as static members, so they are read without
 * creating an object; ServerConfig alone has per-object fields. Names built from other names are
 * joined once, from constants declared above them. The const and constexpr members are fixed,
 * while the plain static ones are process-wide variables without a lock. The path functions are
 * worked out afresh on each call instead. Some values begin or end with a slash and others do not,
 * so check both ends before joining two.
 */
#pragma once
// Names, switches and folder rules that the host and the Lua scripts share. Values only, no behaviour.
#include <string>

namespace host {

class AppConst {
  public:
    // These three switches are compile-time constants: scripts cannot turn them on, and changing
    // one means rebuilding.
    static constexpr bool ExampleMode = false;
    static constexpr bool LuaByteMode = false;
    static constexpr bool LuaBundleMode = false;
    static constexpr int TimerInterval = 1;
    static constexpr int GameFrameRate = 60;
    static inline const std::string AppName = "Code/LuaFramework";
    static inline const std::string ResDir = "Assets/ResSource/";
    static inline const std::string LuaTempDir = "Lua/";
    static inline const std::string AppPrefix = "Code/LuaFramework_";
    // The dot is part of the value, so it is appended to a bare name as it stands.
    static inline const std::string ExtName = ".gbundle";  // the asset-bundle file extension
    static inline const std::string AssetDir = "StreamingAssets";
    static inline const std::string WebUrl = "http://127.0.0.1:6688/";
    // Comes out as "res/fgui_{0}.gbundle"; the {0} is literal text here and has to be replaced
    // before the name is used. ExtName must stay declared above this line.
    static inline const std::string FguiBundleStandardName = "res/fgui_{0}" + ExtName;
    static inline const std::string FGUIDir = "FGUI/";
    // This path and the next begin with a slash, so they go after a folder that does not end with
    // one.
    static inline const std::string DefineBundleNameConfig = "/Config/DefineBundleNameConfig.txt";
    static inline const std::string ReplaceBundleNameConfig = "/Config/ReplaceBundleNameConfig.txt";

    // Static fields, readable and writable by the scripts.
    static inline bool isMajia = false;
    static inline std::string UserId = "";
    // Port 0 and an empty address are the values until something assigns them.
    static inline int SocketPort = 0;
    static inline std::string SocketAddress = "";

    // Functions rather than constants, yet the answers are just as fixed: no setting or field
    // above changes them.
    static constexpr bool DebugMode() { return false; }
    static constexpr bool UpdateMode() { return true; }
    // Fixed: the review switch does not follow `isMajia`.
    static constexpr bool MajiaMode() { return false; }
    static std::string FrameworkRoot();
    static inline const std::string FileStreamingAssetPath = "Assets/StreamingAssets/";
};

class LuaConst {
  public:
    static std::string luaDir();
    static std::string bindingLuaDir();
    // Becomes a folder level in luaResDir(), which gives "<persistent data>/Android/Lua" on
    // desktop systems too.
    static inline const std::string osDir = "Android";  // fixed, whatever the platform
    static std::string luaResDir();
    static std::string zbsDir();
    static inline bool openLuaSocket = true;
    static inline bool openLuaDebugger = false;
    // Project folder of the binding layer's own scripts, under the framework root.
    static inline std::string bindingLuaFolder = "/Code/LuaFramework/Binding/Lua";
};

// Keys of the manager registry.
struct ManagerName {
    // Lookups go by the text, not the member name, so a changed value has to change wherever the
    // same text is written out.
    static inline const std::string Level = "LevelManager";
    static inline const std::string Lua = "LuaManager";
    static inline const std::string Game = "GameManager";
    // The text is "TimeManager", without the r of the member name.
    static inline const std::string Timer = "TimeManager";
    static inline const std::string Sound = "SoundManager";
    static inline const std::string Panel = "PanelManager";
    static inline const std::string Network = "NetworkManager";
    static inline const std::string Resource = "ResourceManager";
    static inline const std::string Thread = "ThreadManager";
    static inline const std::string ObjectPool = "ObjectPoolManager";
    // From here on the texts do not all end in "Manager", so a key cannot be formed by adding that
    // word to the member name.
    static inline const std::string Loom = "Loom";
    static inline const std::string Url = "Url";
    static inline const std::string BattleObjectManager = "BattleObjectManager";
    static inline const std::string AlarmClock = "AlarmClock";
};

// Command names of the framework's command dispatcher.
struct NotiConst {
    // The texts are in mixed case, unlike the member names; a command spelt "START_UP" would not
    // equal this one.
    static inline const std::string START_UP = "StartUp";
    static inline const std::string DISPATCH_MESSAGE = "DispatchMessage";
    static inline const std::string UPDATE_MESSAGE = "UpdateMessage";
    static inline const std::string UPDATE_EXTRACT = "UpdateExtract";
    static inline const std::string UPDATE_DOWNLOAD = "UpdateDownload";
    static inline const std::string UPDATE_PROGRESS = "UpdateProgress";
};

// Scene indexes of the scene switcher.
enum class SceneName { ScMain = 0, ScMainUI = 1, ScBattle = 2, ScLogin = 3, ScDungeon = 4, ScTransition = 5 };

// The content of "gameconfig.json"; the defaults stand when no configuration file is found.
struct ServerConfig {
    // Writable and shared: a new value reaches ServerConfig objects created afterwards, while
    // existing ones keep the strings they copied.
    static inline std::string defaultGameUrl = "http://127.0.0.1:6688/";
    static inline std::string defaultGameKey = "1_10001_1_1";

    std::string gameUrl = defaultGameUrl;
    // Text, not a number, and unlike its neighbours it has no static default to override.
    std::string source = "0";
    std::string gameKey = defaultGameKey;
};

}  // namespace host

namespace ResManager {

struct PathConst {
    static inline const std::string AB_RESSOURCES_DIR_NAME = "ResSource";
    static inline const std::string ATLASSPRITE_DIR_NAME = "ResSource";
    // Comes out as "Assets/ResSource" without a closing slash, whereas AppConst::ResDir names the
    // same folder with one.
    static inline const std::string AB_DIR_WITH_ASSETS = "Assets/" + AB_RESSOURCES_DIR_NAME;
    // Equals the folder above as long as both directory names are "ResSource"; keeping two names
    // lets the atlas folder differ.
    static inline const std::string AB_DIR_WITH_ATLAS = "Assets/" + ATLASSPRITE_DIR_NAME;
    static inline const std::string LUA_GAME_FOR_AB_DIR = "LuaAssetBundle/Game";
    static inline const std::string LUA_CORE_FOR_AB_DIR = "LuaAssetBundle/Core";
    static inline const std::string Asset_AB_NAME = "res";
    static inline const std::string Asset_DB_NAME = "db";
    static inline const std::string Asset_LUA_NAME = "lua";
    // This and the names below are bare file names; the folder has to be put in front.
    static inline const std::string VERSION_UPDATEINFO = "versionUpdateInfo.json";
    static inline const std::string APP_INFO_FILE_NAME = "appinfo.json";
    static inline const std::string ASSET_INFO_FILE_NAME = "assetinfo.json";
    static inline const std::string GAME_CONFIG_FILE_NAME = "gameconfig.json";
    static inline const std::string GAME_CONFIG_FILE_NAME_EX = "gameconfigEx.json";
    static inline const std::string DIFF_ASSET_INFO_FILE_NAME = "differenceAssetinfo.json";
    static inline const std::string LANG_INFO_FILE_NAME = "langinfo.json";
    static inline const std::string LANG_ASSET_INFO_FILE_NAME = "lang_assetinfo.json";
};

}  // namespace ResManager
