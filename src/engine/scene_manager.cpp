/*
 * Loads, tracks and unloads scenes on top of the engine's numeric scene handles. Asynchronous
 * loads run LoadRoutine as an engine routine and report through a SceneLoad; LoadScene does the
 * same reading, parsing and activating within the call. Both end in Activate, which builds the
 * nodes and appends the scene to the shared `loaded` list. That list and the build scene list live
 * in one static state, which Reset replaces with an empty one.
 */
#include "engine/scene_manager.h"

#include <algorithm>
#include <filesystem>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"
#include "engine/scene_description.h"

namespace engine {
namespace {

struct State {
    std::vector<std::string> buildScenes;
    std::vector<Scene> loaded;
};
State& S() {
    static State state;
    return state;
}

}  // namespace

struct SceneLoadAccess {
    // Updates an operation's progress and, when `done` is set, completes it. An empty error means
    // success, and the scene is then taken from the back of the loaded list, so Activate must have
    // appended it before this call.
    static void Finish(SceneLoad& op, std::string error, float progress, bool done) {
        op.m_progress = progress;
        if (!done) return;
        op.m_error = std::move(error);
        if (!op.m_error.empty()) EngineLog::Error(op.m_error);
        op.m_done = true;
        if (op.m_error.empty() && !S().loaded.empty()) op.m_scene = S().loaded.back();
        // Called last, so the callback sees the final error, done flag and scene.
        if (op.completed) op.completed(op);
    }
};

namespace {

// Drops the folders and the scene extension, so "levels/Menu" and "Menu" both give "Menu".
std::string StemOf(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    if (name.ends_with(kSceneExtension)) name.resize(name.size() - std::string_view(kSceneExtension).size());
    return name;
}

std::string AssetPathOf(const std::string& name) {
    return "Assets/Scenes/" + name + kSceneExtension;
}

// Makes a parsed scene live. `error` must come in empty, because its content afterwards decides
// between success and failure.
bool Activate(const std::string& path, const SceneDescription& description, LoadSceneMode mode, Scene& out,
              std::string& error) {
    Engine* engine = Engine::Current();
    if (mode == LoadSceneMode::Single) {
        for (const Scene& s : S().loaded) engine->DestroyScene(s.handle);
        // The active scene may not be in the loaded list, so it is destroyed separately.
        engine->DestroyScene(engine->activeScene());
        S().loaded.clear();
    }
    const int previous = engine->activeScene();
    const int handle = engine->BeginScene();
    Instantiate(*engine, description.nodes, nullptr, error);
    // The returned node list cannot serve as the test, since a scene without nodes also gives an
    // empty list.
    if (!error.empty()) {
        if (mode == LoadSceneMode::Additive) engine->SetActiveScene(previous);
        return false;
    }
    const std::string name = description.name.empty() ? StemOf(path) : description.name;
    out = Scene{handle, name, path};
    S().loaded.push_back(out);
    // An additive load only borrows the active scene while its roots are created, then hands it
    // back.
    if (mode == LoadSceneMode::Additive) engine->SetActiveScene(previous);
    return true;
}

// Parameters are taken by value because the routine starts suspended and outlives the call that
// made it; the shared pointer keeps the operation alive meanwhile. An empty `file` means that
// `text` already holds the scene.
Routine LoadRoutine(std::shared_ptr<SceneLoad> op, std::string path, std::string file, std::string text,
                    LoadSceneMode mode) {
    auto finish = &SceneLoadAccess::Finish;
    std::string error;
    if (!file.empty() && !FileLayer::ReadAll(file, text, &error)) {
        finish(*op, error, 0, true);
        co_return;
    }
    SceneDescription description;
    if (!ParseScene(text, file.empty() ? path : file, description, error)) {
        finish(*op, error, 0, true);
        co_return;
    }
    // Progress rests at 0.9 while the parsed scene waits. At least one frame passes before
    // activation, even when it is allowed from the start, and clearing allowSceneActivation
    // extends the wait.
    finish(*op, {}, 0.9f, false);
    co_await NextFrame{};
    while (!op->allowSceneActivation) co_await NextFrame{};
    Scene scene;
    if (!Activate(path, description, mode, scene, error)) {
        finish(*op, error, 0.9f, true);
        co_return;
    }
    finish(*op, {}, 1.0f, true);
}

}  // namespace

void SceneManager::SetBuildScenes(std::vector<std::string> files) {
    S().buildScenes = std::move(files);
}
const std::vector<std::string>& SceneManager::buildScenes() {
    return S().buildScenes;
}

// Matches the exact entry or just the file stem, so folders do not tell scenes apart: the first
// entry with the same stem wins. Returns -1 when nothing matches.
int SceneManager::FindBuildScene(const std::string& nameOrPath) {
    const std::string stem = StemOf(nameOrPath);
    const auto& list = S().buildScenes;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == nameOrPath || StemOf(list[i]) == stem) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(const std::string& nameOrPath, LoadSceneMode mode) {
    const int index = FindBuildScene(nameOrPath);
    if (index < 0) {
        auto op = std::make_shared<SceneLoad>();
        // The operation is already done when the caller gets it, so a `completed` callback set
        // afterwards is not called for this failure.
        SceneLoadAccess::Finish(*op, "scene \"" + nameOrPath + "\" is not in the application's scene list", 0,
                                true);
        return op;
    }
    return LoadSceneAsync(index, mode);
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    auto op = std::make_shared<SceneLoad>();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(S().buildScenes.size()) || !Engine::Current()) {
        SceneLoadAccess::Finish(
            *op, "scene index " + std::to_string(buildIndex) + " is not in the scene list", 0, true);
        return op;
    }
    // The file is read from its listed location, while the resulting Scene carries the path built
    // from its stem under Assets/Scenes.
    const std::string file = S().buildScenes[buildIndex];
    Engine::Current()->StartRoutine(nullptr, LoadRoutine(op, AssetPathOf(StemOf(file)), file, {}, mode));
    return op;
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneFromTextAsync(const std::string& path, std::string text,
                                                                LoadSceneMode mode) {
    auto op = std::make_shared<SceneLoad>();
    if (!Engine::Current()) {
        SceneLoadAccess::Finish(*op, "no engine to load " + path, 0, true);
        return op;
    }
    Engine::Current()->StartRoutine(nullptr, LoadRoutine(op, path, {}, std::move(text), mode));
    return op;
}

// Each step runs only if the one before succeeded, and the first failure leaves its message in
// `e`, which alone decides the result.
bool SceneManager::LoadScene(const std::string& nameOrPath, LoadSceneMode mode, std::string* error) {
    std::string e;
    const int index = FindBuildScene(nameOrPath);
    std::string text;
    SceneDescription description;
    Scene scene;
    if (index < 0)
        e = "scene \"" + nameOrPath + "\" is not in the application's scene list";
    else if (!Engine::Current())
        e = "no engine to load " + nameOrPath;
    else if (FileLayer::ReadAll(S().buildScenes[index], text, &e) &&
             ParseScene(text, S().buildScenes[index], description, e))
        Activate(AssetPathOf(StemOf(S().buildScenes[index])), description, mode, scene, e);
    if (!e.empty()) {
        EngineLog::Error(e);
        if (error) *error = e;
        return false;
    }
    return true;
}

void SceneManager::UnloadScene(const Scene& scene) {
    if (Engine::Current()) Engine::Current()->DestroyScene(scene.handle);
    std::erase_if(S().loaded, [&](const Scene& s) { return s.handle == scene.handle; });
}

// Gives a default Scene when the active handle belongs to no scene in the loaded list.
Scene SceneManager::GetActiveScene() {
    const int active = Engine::Current() ? Engine::Current()->activeScene() : 0;
    for (const Scene& s : S().loaded)
        if (s.handle == active) return s;
    return {};
}

const std::vector<Scene>& SceneManager::loadedScenes() {
    return S().loaded;
}
void SceneManager::Reset() {
    S() = State();
}

}  // namespace engine
