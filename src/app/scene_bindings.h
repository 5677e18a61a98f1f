#pragma once
// Lua bindings of the scene layer: value types, nodes and their transforms, cameras, renderers, materials,
// skeletal animation, sorting layers, tags and the built-in resources.
namespace lua {
class State;
}

namespace app {

void RegisterSceneBindings(lua::State& state);

}  // namespace app
