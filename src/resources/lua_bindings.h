#pragma once
// The resource front-end, the UI package manager and the pools for the scripts: ResManager.ResourceMgrEx
// and the global tables ExUIPackage, ObjectPoolManager, GameObjectPool, PoolInfo and PrefabLoader.
namespace lua {
class State;
}

namespace ResManager {

// Binds the classes in `state`. Main thread only.
void RegisterResourceBindings(lua::State& state);

}  // namespace ResManager
