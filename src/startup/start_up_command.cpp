/*
 * Fills AppFacade with the socket command and thirteen managers, in a fixed order, when the
 * start-up command is executed. InstallStartUpCommand has to be called before the facade starts
 * up, because it supplies the factory for that command. The manager names stand both in
 * ManagerOrder and in Execute, and the two must be kept alike.
 */
#include "startup/start_up_command.h"

#include "battle/battle_object_manager.h"
#include "engine/engine.h"
#include "framework/app_const.h"
#include "framework/framework_managers.h"
#include "luahost/lua_manager.h"
#include "resources/object_pool_manager.h"
#include "sdk/alarm_clock_manager.h"
#include "sound/sound_manager.h"
#include "startup/game_manager.h"
#include "startup/level_manager.h"
#include "startup/url_manager.h"

namespace host {

// Execute does not read this list, so a manager added, removed or moved there needs the same
// change here.
const std::vector<std::string>& StartUpCommand::ManagerOrder() {
    static const std::vector<std::string> order = {"LevelManager",        "Url",
                                                   "LuaManager",          "SoundManager",
                                                   "TimeManager",         "NetworkManager",
                                                   "ResourceManager",     "ThreadManager",
                                                   "ObjectPoolManager",   "GameManager",
                                                   "BattleObjectManager", "AlarmClock",
                                                   "DebugManager"};
    return order;
}

void StartUpCommand::Execute(const NotiData&) {
    // Without a node of this name the view is skipped and the managers are still added.
    if (engine::Node* generator = engine::Engine::Current()->FindNode("GlobalGenerator"))
        generator->AddComponent<AppView>();
    AppFacade& facade = AppFacade::Instance();
    // Registered ahead of the managers, so a message dispatched while they are being added already
    // has its command.
    facade.RegisterCommand<SocketCommand>(NotiConst::DISPATCH_MESSAGE);
    // The order matters: the Url manager reads the game configuration when added, the Lua manager
    // creates the Lua state.
    facade.AddManager<LevelManager>("LevelManager");
    facade.AddManager<UrlManager>("Url");
    facade.AddManager<LuaManager>("LuaManager");
    facade.AddManager<LuaFramework::SoundManager>("SoundManager");
    // The key differs from the class name: TimerManager is found under "TimeManager".
    facade.AddManager<TimerManager>("TimeManager");
    facade.AddManager<NetworkManager>("NetworkManager");
    facade.AddManager<ResourceManager>("ResourceManager");
    facade.AddManager<ThreadManager>("ThreadManager");
    facade.AddManager<ObjectPoolManager>("ObjectPoolManager");
    facade.AddManager<GameManager>("GameManager");
    facade.AddManager<BattleObjectManager>("BattleObjectManager");
    facade.AddManager<AlarmClockManager>("AlarmClock");
    facade.AddManager<DebugManager>("DebugManager");
}

void InstallStartUpCommand() {
    // Only the factory is stored here; no command or manager is created yet.
    AppFacade::SetStartUpCommand([] { return std::make_unique<StartUpCommand>(); });
}

}  // namespace host
