// Lua bindings of the engine layer's application and clock (static members only), of text and data assets,
// and scene nodes as handles (name and active flag) so that pooled and loaded objects reach the scripts.
#include "engine/lua_bindings.h"

#include <string>

#include "engine/application.h"
#include "engine/bundle_objects.h"
#include "engine/node.h"
#include "engine/time.h"
#include "lua/class_binder.h"

namespace engine {

void RegisterEngineBindings(lua::State& state) {
    lua::Class<Application>(state, "", "Application")
        .Static("Quit", [] { Application::Quit(0); })
        .Static("Quit", [](int exitCode) { Application::Quit(exitCode); })
        .StaticProperty("platform", [] { return std::string(PlatformName(Application::platform())); })
        .StaticProperty("isEditor", [] { return Application::isEditor(); })
        .StaticProperty("isPaused", [] { return Application::isPaused(); })
        .StaticProperty("dataPath", [] { return Application::dataPath(); })
        .StaticProperty("streamingAssetsPath", [] { return Application::streamingAssetsPath(); })
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath(); })
        .StaticProperty("temporaryCachePath", [] { return Application::temporaryCachePath(); })
        .StaticProperty(
            "targetFrameRate", [] { return Application::targetFrameRate(); },
            [](int fps) { Application::SetTargetFrameRate(fps); });

    lua::Class<engine::Node>(state, "", "Node")
        .Property("name", &engine::Node::name)
        .Property("activeSelf", &engine::Node::activeSelf)
        .Property("activeInHierarchy", &engine::Node::activeInHierarchy)
        .Method("SetActive", &engine::Node::SetActive);

    lua::Class<Time>(state, "", "Time")
        .StaticProperty("time", [] { return Time::time(); })
        .StaticProperty("deltaTime", [] { return Time::deltaTime(); })
        .StaticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
        .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
        .StaticProperty("frameCount", [] { return Time::frameCount(); })
        .StaticProperty(
            "timeScale", [] { return Time::timeScale(); }, [](double scale) { Time::SetTimeScale(scale); });

    // Text assets travel as engine objects: once unloaded, their properties read nil.
    lua::Class<TextAsset>(state, "", "TextAsset")
        .Property("name", [](const TextAsset& asset) { return asset.name(); })
        .Property("text", [](const TextAsset& asset) { return asset.text(); })
        .Property("bytes", [](const TextAsset& asset) { return asset.bytes(); });
    // Data assets too; the subsystems that know a data asset's records read them (VODAdiv.BattleData).
    lua::Class<DataAsset>(state, "", "DataAsset").Property("name", [](const DataAsset& asset) {
        return asset.name();
    });
}

}  // namespace engine
