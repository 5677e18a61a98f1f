#include "startup/game_manager.h"

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/engine_log.h"

namespace host {

void GameManager::Awake() {
    m_lowMemoryListener = engine::Application::AddLowMemoryListener([this] { OnLowMemory(); });
    engine().DontDestroyOnLoad(&node());
}

void GameManager::OnApplicationPause(bool paused) {
    engine::EngineLog::Log("OnApplicationPause");
    if (onApplicationPauseCallback) onApplicationPauseCallback(paused);
}

void GameManager::OnApplicationQuit() {
    engine::EngineLog::Log("OnApplicationQuit");
    if (onApplicationQuitCallback) onApplicationQuitCallback();
}

void GameManager::OnLowMemory() {}

void GameManager::OnDestroy() {
    engine::Application::RemoveListener(m_lowMemoryListener);
    engine::EngineLog::Log("~GameManager was destroyed");
}

}  // namespace host
