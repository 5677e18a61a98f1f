#pragma once
// PrefabLoader ("PrefabLoader"): class-wide functions that fill the UI toolkit's 3D-object wrappers and
// 3D loaders with scene objects, loaded from the built-in resources, through the resource front-end
// (at once or over frames) or taken from the object pools, and that give pooled objects back.
//
// Pools are named by the full asset path, so two templates with the same file name in different folders
// never share a pool; AddPrefabOnPool and ReturnGoWrapperPrefab take the same path. An object a wrapper
// or loader shows is replaced by giving it back to its pool when a pool holds it in use (one already back
// in its pool stays there), else by destroying it at once. An asynchronous load that completes after its
// wrapper was disposed destroys its object and calls nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/node.h"
#include "ui/graph.h"
#include "ui/loader_3d.h"
#include "ui/node_wrapper.h"

namespace host {

class ObjectPoolManager;

class PrefabLoader {
  public:
    using Wrapper = std::shared_ptr<ui::NodeWrapper>;
    using CallFunc = std::function<void(engine::Node* go)>;

    static constexpr float kWrapperZ = 1000;
    static constexpr float kLoaderSize = 100;

    // A new instance of the built-in resource `strPath`; null (logged) when there is none.
    static engine::Node* GetGameObject(const std::string& strPath);
    // Shows a new instance of `strPath` in `obj` at 100 x 100, turned (0, 180, 0); null (logged, the
    // loader unchanged) when there is none.
    static engine::Node* AddGameObject(ui::Loader3D* obj, const std::string& strPath);

    // Shows a new instance of "Assets/ResSource/" + strPath + ".prefab" in `wrapper` (null: a new one)
    // hosted by `graph`. A failed load leaves the wrapper as it was (the front-end logs it).
    static Wrapper AddShaderObject(Wrapper wrapper, ui::Graph* graph, const std::string& strPath,
                                   float nPosZ);
    // The same over frames: returns the wrapper at once and binds the object when it is made, then
    // calls `callFunc` with it.
    static Wrapper AddShaderObject(Wrapper wrapper, ui::Graph* graph, const std::string& strPath,
                                   const engine::Vector3& scale, const engine::Vector3& rotation,
                                   const engine::Vector3& diffPos, CallFunc callFunc, float nPosZ,
                                   bool isMask);
    // Shows an object of the pool named `strPath` (made from the asset path `strPath` when missing).
    static Wrapper AddPrefabOnPool(Wrapper wrapper, ui::Graph* graph, const std::string& strPath,
                                   const engine::Vector3& scale, const engine::Vector3& rotation,
                                   const engine::Vector3& diffPos, float nPosZ, bool isMask, int32_t initSize,
                                   float poolCheckTime, bool isRestoreLayer);
    // Nothing for a null `go`; else the previous object goes, `go` is placed at (diffPos.x, diffPos.y,
    // nPosZ + diffPos.z), scaled, turned, shown (own materials with `isMask`) and the wrapper hosted by
    // `graph`.
    static void BindGoWrapper(ui::NodeWrapper* wrapper, ui::Graph* graph, engine::Node* go,
                              const engine::Vector3& scale, const engine::Vector3& rotation,
                              const engine::Vector3& diffPos, float nPosZ, bool isMask);
    // Resets `go` (position, scale, rotation) and gives it back to the pool named `strPath`.
    static void ReturnGoWrapperPrefab(engine::Node* go, const std::string& strPath);
    static Wrapper GetWrapper();
    // The millisecond part (0 to 999) of the current time.
    static int32_t GetMillisecond();
    static void SetPoolLimit(const std::string& poolName, int32_t count, int32_t maxCount);

    // The pool of a pooled display: the asset path as it is.
    static const std::string& PoolName(const std::string& strPath) { return strPath; }

  private:
    // The manager of the running scene, or null; PoolManager logs when there is none.
    static ObjectPoolManager* FindPoolManager();
    static ObjectPoolManager* PoolManager();
    // Gives `current` back to the pool using it, or destroys it at once when no pool holds it; nothing for
    // null or `keep`.
    static void RemovePrevious(engine::Node* current, const engine::Node* keep);
};

}  // namespace host
