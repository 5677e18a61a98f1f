#pragma once
// The entry component of the first scene: configures screen, input and crash reporting when created, and
// runs the start-up sequence: health notice, a fixed delay, the start-up command, the first network event
// and the login scene.
#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/node.h"

namespace host {

class Main : public engine::Component {
  public:
    static constexpr double kDelayWithSplash = 3.0;
    static constexpr double kDelayWithoutSplash = 1.5;
    // The package shows a splash picture first ("Splash.png" among the streaming assets).
    static bool HasSplash();
    // The fixed wait of the start-up sequence before the start-up command: longer with a splash picture.
    static double StartUpDelay() { return HasSplash() ? kDelayWithSplash : kDelayWithoutSplash; }
    // Crash-report application id: a setting of 10 lower-case hexadecimal characters.
    static inline std::string crashReportAppId = "3f9a1c07be";

    void Awake() override;
    // Runs the sequence once the component has started, after the asset system's start-up component of
    // the same node has finished when there is one (nothing else calls GameStartUp).
    void Start() override;

    void GameStartUp();
    // For the battle scene (2): opens the battle window through the scripts.
    void onSceneInitFinish(int mapID);
    void onLoadingStep(int, int) {}
    void onSceneReLoading(int) {}

    engine::Handle<engine::Node> _startUpViewGO;
    float _healthTipsShowTime = 3;
    bool _bhealthTips = false;

  private:
    engine::Routine Delay(double seconds, std::function<void()> continuation);
    engine::Routine Configure();
    engine::Routine LoadLoginScene();
    void Continue();
};

}  // namespace host
