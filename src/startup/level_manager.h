#pragma once
// The scene switcher with its loading screen ("LevelManager").
//
// LoadLevel loads a scene of the scene table through the asset system (single, asynchronous), shows the
// full-screen loading screen above all other UI when asked, calls the scripts' callback once the scene
// has loaded and clears memory on every sixth switch. The progress bar is animated by the scripts from
// `toPercent` and `m_tempo`; the host only resets it. Ending the loading screen is a hand-shake: the host
// runs "SceneManager:EndLoadingHandler()" (UnDoLoading) and the scripts call UnDoLoadingHandler (or
// RemoveLoadUi) when the screen should go.
//
// The loading screen is the component "地图加载界面" of the UI package "加载界面", which the scripts add
// before the first switch. Lua reaches the registered Lua manager; with none registered, nothing runs.
// Main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/routine.h"
#include "framework/loading_screen.h"
#include "lua/reference.h"
#include "ui/progress_bar.h"
#include "ui/ui_component.h"

namespace host {

class LevelManager : public LoadingScreen {
  public:
    static inline const std::string kLoadingPackage = "加载界面";
    static inline const std::string kLoadingComponent = "地图加载界面";
    static inline const std::string kLoadingText = "加载中...";
    static inline const std::string kLoadingPicture = "LocalRes/Loading.png";
    static constexpr int kLoadingSortingOrder = 9999;
    static constexpr std::string_view kEndLoadingSource = "SceneManager:EndLoadingHandler()";
    // Memory is cleared on the switch after this many switches.
    static constexpr int kSwitchesBetweenClearing = 5;

    // "Assets/Scenes/<name>.scene" for the indexes 0 to 4 of SceneName; "" for any other index.
    static std::string ScenePath(int sceneIndex);

    void OnDestroy() override;

    // Switches to the scene `sceneIndex`; `callFunc` (may be empty) is called once the scene has loaded
    // and then released; a previous callback not yet called is released unheard.
    void LoadLevel(int sceneIndex, lua::Function callFunc, bool bNeedLoading);
    // The loading screen, created on first use and added to the UI root; null when the package is missing.
    ui::UIComponent* preLoadLoadingUiObj();
    // Loads the engine scene of that build index additively, outside the asset system; not awaited.
    void AddLevel(int sceneIndex);
    // Name of the engine's active scene.
    std::string GetSceneName() const;
    // Sets the target and the tempo (percent per millisecond) that reaches it in `needTime` seconds.
    void SetToProgress(float percent, float needTime, int step) override;
    // Calls the success callback, if any, and releases it (also when it raised an error).
    void SceneLoadSuccessNotify();
    // Runs the source through the Lua manager unless it is empty.
    void DoLuaString(const std::string& luaString);
    // Forgets the progress bar and asks the scripts to end loading ("SceneManager:EndLoadingHandler()").
    void UnDoLoading() override;
    // Removes the loading screen from the UI root, disposes and forgets it; nothing when there is none.
    void UnDoLoadingHandler();
    void RemoveLoadUi() { UnDoLoadingHandler(); }

    int currentMapID = 0;
    int _switchCount = 0;
    std::shared_ptr<ui::UIComponent> loadingUI;
    lua::Function _loadSuccessCall;
    engine::Handle<ui::ProgressBar> pb;  // reads empty once the loading screen is disposed
    bool m_bInLoadingScene = false;
    bool m_bInReLoadingScene = false;
    float toPercent = 0;
    float m_tempo = 1;
    bool m_eventStatus = false;
    int m_step = 0;
    bool m_bGameRequire = false;

  private:
    // Releases the engine's unused assets, then runs a full Lua collection.
    void ClearMemory();
    engine::Routine LoadScene(int sceneIndex);
};

}  // namespace host
