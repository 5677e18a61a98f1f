#include "startup/level_manager.h"

#include <array>
#include <utility>

#include "assets/logger.h"
#include "assets/scene.h"
#include "engine/asset_bundle.h"
#include "engine/engine_log.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "luahost/lua_manager.h"
#include "ui/loader.h"
#include "ui/package.h"
#include "ui/text_field.h"
#include "ui/ui_root.h"

namespace host {
namespace {

// Scene names by SceneName index; ScTransition (5) has no scene of its own.
constexpr std::array<std::string_view, 5> kSceneTable = {"ScMain", "ScMainUI", "ScBattle", "ScLogin",
                                                         "ScDungeon"};

LuaManager* RegisteredLua() {
    return AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
}

}  // namespace

std::string LevelManager::ScenePath(int sceneIndex) {
    if (sceneIndex < 0 || sceneIndex >= static_cast<int>(kSceneTable.size())) return {};
    return "Assets/Scenes/" + std::string(kSceneTable[static_cast<size_t>(sceneIndex)]) +
           engine::kSceneExtension;
}

void LevelManager::OnDestroy() {
    _loadSuccessCall.Release();
    UnDoLoadingHandler();
}

void LevelManager::LoadLevel(int sceneIndex, lua::Function callFunc, bool bNeedLoading) {
    if (_switchCount < kSwitchesBetweenClearing) {
        ++_switchCount;
    } else {
        _switchCount = 0;
        ClearMemory();
    }
    _loadSuccessCall.Release();
    _loadSuccessCall = std::move(callFunc);
    engine::Time::SetTimeScale(1);  // battles may have changed it
    if (bNeedLoading) {
        m_eventStatus = false;
        toPercent = 0;
        m_tempo = 1;
        m_step = 0;
        if (ui::UIComponent* screen = preLoadLoadingUiObj()) pb = screen->GetChild<ui::ProgressBar>("pb");
        if (pb) pb->SetValue(0);
    }
    StartRoutine(LoadScene(sceneIndex));
}

engine::Routine LevelManager::LoadScene(int sceneIndex) {
    co_await engine::EndOfFrame{};
    currentMapID = sceneIndex;
    m_bInLoadingScene = false;
    const std::string path = ScenePath(sceneIndex);
    if (path.empty()) {
        // Treated like a failed load: the callback still comes, so the scripts are not left waiting.
        engine::EngineLog::Error("LevelManager: no scene for index " + std::to_string(sceneIndex));
    } else {
        auto scene = Strata::Scene::LoadAsync(path, [](Strata::Scene& loaded) {
            Strata::Logger::I("{0}:{1}", Strata::LoadableStatusName(loaded.status), loaded.pathOrURL);
        });
        m_bInLoadingScene = true;
        if (scene) co_await scene;
    }
    SceneLoadSuccessNotify();
}

ui::UIComponent* LevelManager::preLoadLoadingUiObj() {
    if (loadingUI) return loadingUI.get();
    auto screen = ui::Package::CreateObject(kLoadingPackage, kLoadingComponent);
    if (!screen) return nullptr;
    ui::UIRoot& root = ui::UIRoot::Instance();
    screen->SetSize(root.width(), root.height());
    screen->SetSortingOrder(kLoadingSortingOrder);
    if (auto* text = screen->GetChild<ui::TextField>("Text_Loading")) text->SetText(kLoadingText);
    if (auto* background = screen->GetChild<ui::Loader>("Image_Bg")) background->SetUrl(kLoadingPicture);
    root.AddChild(screen);
    loadingUI = std::move(screen);
    return loadingUI.get();
}

void LevelManager::AddLevel(int sceneIndex) {
    engine::SceneManager::LoadSceneAsync(sceneIndex, engine::LoadSceneMode::Additive);
}

std::string LevelManager::GetSceneName() const {
    return engine::SceneManager::GetActiveScene().name;
}

void LevelManager::SetToProgress(float percent, float needTime, int step) {
    toPercent = percent;
    const float current = pb ? static_cast<float>(pb->value()) : 0.0f;
    m_step = step;
    m_eventStatus = false;
    // No time left: the whole distance in one millisecond rather than a division by zero.
    const float milliseconds = needTime > 0 ? needTime * 1000.0f : 1.0f;
    m_tempo = (toPercent - current) / milliseconds;
}

void LevelManager::SceneLoadSuccessNotify() {
    // Taken out first: the callback may start the next switch, which stores a callback of its own.
    lua::Function call = std::exchange(_loadSuccessCall, lua::Function());
    if (call) call.Call();
    call.Release();
}

void LevelManager::DoLuaString(const std::string& luaString) {
    if (luaString.empty()) return;
    if (LuaManager* lua = RegisteredLua()) lua->DoString(luaString);
}

void LevelManager::UnDoLoading() {
    pb.Reset();
    DoLuaString(std::string(kEndLoadingSource));
}

void LevelManager::UnDoLoadingHandler() {
    if (!loadingUI) return;
    loadingUI->RemoveFromParent();
    loadingUI->Dispose();
    loadingUI.reset();
}

// Host and engine objects go with their last holder (asset-system objects through their reference
// counts), so clearing memory here is the full collection of the Lua state.
void LevelManager::ClearMemory() {
    engine::AssetBundle::UnloadUnusedAssets();
    if (LuaManager* lua = RegisteredLua()) lua->LuaGC();
}

}  // namespace host
