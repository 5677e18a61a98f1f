#pragma once
// The asset system's classes for the scripts: Strata.Operation, Strata.Loadable, Strata.Asset,
// Strata.InstantiateObject and the status tables Strata.OperationStatus and Strata.LoadableStatus.
namespace lua {
class State;
}

namespace Strata {

// Binds the classes in `state`. Main thread only.
void RegisterAssetBindings(lua::State& state);

}  // namespace Strata
