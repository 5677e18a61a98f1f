#pragma once
// Scene loading: single (replaces every scene but the surviving nodes) or additive, synchronous or
// asynchronous with progress. An asynchronous load reads and parses first, then waits at progress 0.9
// until `allowSceneActivation` is true, then builds the scene and completes at 1.0. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

inline constexpr const char* kSceneExtension = ".scene";

enum class LoadSceneMode { Single, Additive };

struct Scene {
    int handle = 0;
    std::string name;
    std::string path;
    bool IsValid() const { return handle != 0; }
};

class SceneLoad {
  public:
    float progress() const { return m_progress; }
    bool isDone() const { return m_done; }
    const std::string& error() const { return m_error; }
    const Scene& scene() const { return m_scene; }
    bool allowSceneActivation = true;
    // Called once when the load ends, successfully or not.
    std::function<void(SceneLoad&)> completed;

  private:
    friend struct SceneLoadAccess;
    float m_progress = 0;
    bool m_done = false;
    std::string m_error;
    Scene m_scene;
};

class SceneManager {
  public:
    // The application's scene list: full paths of scene files, first scene first.
    static void SetBuildScenes(std::vector<std::string> files);
    static const std::vector<std::string>& buildScenes();
    // Finds a scene of the list by name ("ScLogin"), by asset path ("Assets/Scenes/ScLogin.scene") or by
    // file; returns its index or -1.
    static int FindBuildScene(const std::string& nameOrPath);

    static std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& nameOrPath, LoadSceneMode mode);
    static std::shared_ptr<SceneLoad> LoadSceneAsync(int buildIndex, LoadSceneMode mode);
    // Loads a scene from its description text (scenes kept in asset bundles).
    static std::shared_ptr<SceneLoad> LoadSceneFromTextAsync(const std::string& path, std::string text,
                                                             LoadSceneMode mode);
    // Loads at once; false with `error` set when the scene is missing or does not parse.
    static bool LoadScene(const std::string& nameOrPath, LoadSceneMode mode, std::string* error = nullptr);
    static void UnloadScene(const Scene& scene);

    static Scene GetActiveScene();
    static const std::vector<Scene>& loadedScenes();
    static void Reset();
};

}  // namespace engine
