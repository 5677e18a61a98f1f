// Lua bindings of the engine layer's application and clock (static members only), and scene nodes as
// handles (name and active flag) so that pooled and loaded objects reach the scripts.
#include "app/engine_bindings.h"

#include <string>

#include "engine/application.h"
#include "engine/node.h"
#include "engine/time.h"
#include "lua/class_binder.h"

namespace app {

// Exposes Application and Time through static entries alone, so a script needs no instance of
// either, and Node through members of a handle. Of the properties registered here, just
// targetFrameRate and timeScale are given a setter.
void RegisterEngineBindings(lua::State& state) {
    using engine::Application;
    // Quit is registered once for each argument count; without an argument the exit code is 0. The
    // platform reaches scripts as a string made from its name, not as a number.
    lua::Class<Application>(state, "", "Application")
        .Static("Quit", [] { Application::Quit(0); })
        .Static("Quit", [](int exitCode) { Application::Quit(exitCode); })
        .StaticProperty("platform", [] { return std::string(engine::PlatformName(Application::platform())); })
        .StaticProperty("isEditor", [] { return Application::isEditor(); })
        .StaticProperty("isPaused", [] { return Application::isPaused(); })
        .StaticProperty("dataPath", [] { return Application::dataPath(); })
        .StaticProperty("streamingAssetsPath", [] { return Application::streamingAssetsPath(); })
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath(); })
        .StaticProperty("temporaryCachePath", [] { return Application::temporaryCachePath(); })
        .StaticProperty(
            "targetFrameRate", [] { return Application::targetFrameRate(); },
            [](int fps) { Application::SetTargetFrameRate(fps); });

    // The name and both active flags come with getters only, so SetActive is the one way to change
    // a node here. RegisterSceneBindings binds the same type under the same name with more
    // members, a name setter among them; keep the shared entries in step.
    lua::Class<engine::Node>(state, "", "Node")
        .Property("name", &engine::Node::name)
        .Property("activeSelf", &engine::Node::activeSelf)
        .Property("activeInHierarchy", &engine::Node::activeInHierarchy)
        .Method("SetActive", &engine::Node::SetActive);

    using engine::Time;
    // The clock values are read through a function at each access, so a script sees the current
    // frame's value. The setter of timeScale takes a double.
    lua::Class<Time>(state, "", "Time")
        .StaticProperty("time", [] { return Time::time(); })
        .StaticProperty("deltaTime", [] { return Time::deltaTime(); })
        .StaticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
        .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
        .StaticProperty("frameCount", [] { return Time::frameCount(); })
        .StaticProperty(
            "timeScale", [] { return Time::timeScale(); }, [](double scale) { Time::SetTimeScale(scale); });
}

}  // namespace app
