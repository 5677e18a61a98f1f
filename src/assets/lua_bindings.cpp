// Lua bindings of the asset system. Each binding checks its arguments, calls the C++ API and pushes the
// results; errors become Lua errors raised by the binder after the call's C++ objects are gone.
//
// Operations and loadables are shared through std::shared_ptr, and the asset system drops its own
// shares when it is done with an object (an unloaded asset leaves its cache, a finished instantiation its
// list), while a script may still hold it. So every such object reaches Lua as a Shared<T>: the userdata
// borrows the object, and a keeper tied to that userdata holds a share until Lua collects it.
//
// Index: [SECTION] shared objects in Lua · [SECTION] callback properties · [SECTION] operations ·
// [SECTION] loadables and assets · [SECTION] registration
#include "assets/lua_bindings.h"

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "assets/asset.h"
#include "assets/instantiate_object.h"
#include "assets/loadable.h"
#include "assets/operation.h"
#include "engine/bundle_objects.h"
#include "engine/node.h"
#include "lua/class_binder.h"
#include "lua/delegate.h"
#include "lua/state.h"

// ----------------------------------------------------------------------------- [SECTION] shared objects in
// Lua

namespace Strata {
namespace {

template <class T>
struct Shared {
    T* object = nullptr;
    std::shared_ptr<const void> owner;  // null: the object is borrowed
};

template <class T>
Shared<T> Share(std::shared_ptr<T> object) {
    T* raw = object.get();
    return {raw, std::move(object)};
}
// An object that may be owned through a shared_ptr (then shared) or not (then borrowed).
template <class T>
Shared<T> Share(T& object) {
    return {&object, object.weak_from_this().lock()};
}

struct Keeper {
    std::shared_ptr<const void> owner;
};

const char kKeepersKey = 0;  // registry key of the weak-keyed table userdata -> keeper
constexpr const char* kKeeperMetatable = "Strata.Keeper";

int CollectKeeper(lua_State* L) {
    auto* keeper = static_cast<Keeper*>(lua_touserdata(L, 1));
    lua::detail::ActiveCall active;  // the last share may run destructors that release Lua references
    if (keeper) keeper->owner.reset();
    return 0;
}

// Pushes the keepers table of L's state, creating it on first use.
void PushKeepers(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kKeepersKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&kKeepersKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Ties a share of the object to the userdata at `index` (once per userdata). The keepers table holds
// the keeper while the userdata lives; the stack is left as it was.
void KeepAlive(lua_State* L, int index, std::shared_ptr<const void> owner) {
    PushKeepers(L);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const bool kept = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!kept) {
        lua_pushvalue(L, index);
        new (lua_newuserdata(L, sizeof(Keeper))) Keeper{std::move(owner)};
        if (luaL_newmetatable(L, kKeeperMetatable)) {
            lua_pushcfunction(L, CollectKeeper);
            lua_setfield(L, -2, "__gc");
        }
        lua_setmetatable(L, -2);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

}  // namespace
}  // namespace Strata

namespace lua {

template <class T>
struct Stack<Strata::Shared<T>> {
    static void Push(lua_State* L, const Strata::Shared<T>& value) {
        detail::PushPointer(L, value.object);
        if (value.owner && lua_type(L, -1) == LUA_TUSERDATA) Strata::KeepAlive(L, lua_gettop(L), value.owner);
    }
};
// In the API reference: the object, or nil.
template <class T>
struct detail::Describe<Strata::Shared<T>> : detail::Describe<T*> {};

}  // namespace lua

namespace Strata {
namespace {

// ---------------------------------------------------------------------------- [SECTION] callback properties

// A completion callback installed from Lua for a T& callback: the delegate of the Lua function, which
// receives the object, and the function itself so that reading the property gives it back. After the
// state is closed the delegate does nothing (the binding layer logs that once).
template <class T>
struct LuaCallback {
    static LuaCallback From(lua::Function function) {
        auto delegate = lua::MakeDelegate<void(Shared<T>)>(function);
        return LuaCallback{std::move(function), std::move(delegate)};
    }
    void operator()(T& object) const { delegate(Share(object)); }

    lua::Function function;
    std::function<void(Shared<T>)> delegate;
};

template <class T, class Callback>
Callback FromLua(lua::Function function) {
    return function ? Callback(LuaCallback<T>::From(std::move(function))) : Callback();
}

template <class T, class Callback>
lua::Function AsLuaFunction(const Callback& callback) {
    const auto* installed = callback.template target<LuaCallback<T>>();
    return installed ? installed->function : lua::Function();
}

// The `type` argument of the loads: the engine's type name ("text", "texture", "sprite", "audioClip",
// "nodeTemplate", "scene", "dataAsset").
engine::AssetType AssetTypeArg(std::string_view name) {
    if (std::optional<engine::AssetType> type = engine::ParseAssetType(name)) return *type;
    throw std::invalid_argument("unknown asset type '" + std::string(name) + "'");
}

// --------------------------------------------------------------------------------- [SECTION] operations

void BindOperation(lua::State& state) {
    lua::Enum<OperationStatus>(state, "Strata", "OperationStatus",
                               {{"Idle", OperationStatus::Idle},
                                {"Processing", OperationStatus::Processing},
                                {"Success", OperationStatus::Success},
                                {"Failed", OperationStatus::Failed}});
    lua::Class<Operation>(state, "Strata", "Operation")
        .Method("Start", &Operation::Start)
        .Method("Cancel", &Operation::Cancel)
        .Static("UpdateOperations", &Operation::UpdateOperations)
        // Writing replaces the callback; it is called once with the operation when it completes.
        .Property(
            "completed", [](Operation& self) { return AsLuaFunction<Operation>(self.completed); },
            [](Operation& self, lua::Function completed) {
                self.completed = FromLua<Operation, Operation::Callback>(std::move(completed));
            })
        .ReadOnlyField("status", &Operation::status)
        .ReadOnlyField("progress", &Operation::progress)
        .Property("isDone", &Operation::isDone)
        .ReadOnlyField("error", &Operation::error)
        .Property("Current", [](Operation&) { return lua::Nil{}; })
        .Method("MoveNext", &Operation::MoveNext)
        .Method("Reset", &Operation::Reset);
}

void BindInstantiateObject(lua::State& state) {
    lua::Class<InstantiateObject>(state, "Strata", "InstantiateObject")
        .Base<Operation>()
        .Static("InstantiateAsync",
                [](const std::string& path) { return Share(InstantiateObject::InstantiateAsync(path)); })
        .Method("Destroy", &InstantiateObject::Destroy)
        .Static("UpdateObjects", &InstantiateObject::UpdateObjects)
        .ReadOnlyField("path", &InstantiateObject::path)
        // The instance; nil before it exists and once it is destroyed.
        .Property("result", [](InstantiateObject& self) { return self.result; });
}

// ------------------------------------------------------------------------ [SECTION] loadables and assets

void BindLoadable(lua::State& state) {
    lua::Enum<LoadableStatus>(state, "Strata", "LoadableStatus",
                              {{"Wait", LoadableStatus::Wait},
                               {"Loading", LoadableStatus::Loading},
                               {"DependentLoading", LoadableStatus::DependentLoading},
                               {"SuccessToLoad", LoadableStatus::SuccessToLoad},
                               {"FailedToLoad", LoadableStatus::FailedToLoad},
                               {"Unloaded", LoadableStatus::Unloaded},
                               {"CheckVersion", LoadableStatus::CheckVersion},
                               {"Downloading", LoadableStatus::Downloading}});
    lua::Class<Loadable>(state, "Strata", "Loadable")
        .Static("UpdateLoadables", &Loadable::UpdateLoadables)
        // A class that cannot load synchronously raises its error text.
        .Method("LoadImmediate",
                [](Loadable& self) {
                    const std::string error = self.LoadImmediate();
                    if (!error.empty()) throw std::logic_error(error);
                })
        .Method("Release", &Loadable::Release)
        .ReadOnlyField("status", &Loadable::status)
        .Field("pathOrURL", &Loadable::pathOrURL)
        .ReadOnlyField("error", &Loadable::error)
        .Property("isDone", &Loadable::isDone)
        .ReadOnlyField("progress", &Loadable::progress)
        .Property("referenceCount", &Loadable::referenceCount);
}

void BindAsset(lua::State& state) {
    // Each Load/LoadAsync that gives an asset takes one reference for the script, which gives it back
    // with Release() exactly once (a failed asset gives its own back). Nil when no manifest has the path.
    lua::Class<Asset>(state, "Strata", "Asset")
        .Base<Loadable>()
        .Static("Load", [](const std::string& path,
                           std::string_view type) { return Share(Asset::Load(path, AssetTypeArg(type))); })
        .Static("LoadAsync",
                [](const std::string& path, std::string_view type, lua::Function completed) {
                    return Share(Asset::LoadAsync(path, AssetTypeArg(type),
                                                  FromLua<Asset, Asset::Callback>(std::move(completed))));
                })
        .Static("KeepAliveOnLoad",
                [](Asset* asset) {
                    if (asset)
                        Asset::KeepAliveOnLoad(std::static_pointer_cast<Asset>(asset->shared_from_this()));
                })
        .Static("UpdateAssets", &Asset::UpdateAssets)
        // Reading gives the latest pending callback installed from Lua; writing replaces every pending
        // callback (nil clears them).
        .Property(
            "completed",
            [](Asset& self) {
                for (auto it = self.completed.rbegin(); it != self.completed.rend(); ++it)
                    if (lua::Function function = AsLuaFunction<Asset>(*it)) return function;
                return lua::Function();
            },
            [](Asset& self, lua::Function completed) {
                self.completed.clear();
                if (completed)
                    self.completed.push_back(FromLua<Asset, Asset::Callback>(std::move(completed)));
            })
        // The engine object; nil until loaded and once unloaded.
        .Property("asset", [](Asset& self) { return self.asset.get(); })
        .Property("Current", [](Asset&) { return lua::Nil{}; })
        .Method("MoveNext", &Asset::MoveNext)
        .Method("Reset", [](Asset&) {});
}

// ----------------------------------------------------------------------------- [SECTION] registration

constexpr void (*kBindings[])(lua::State&) = {
    &BindOperation,
    &BindInstantiateObject,
    &BindLoadable,
    &BindAsset,
};

}  // namespace

void RegisterAssetBindings(lua::State& state) {
    for (auto bind : kBindings) bind(state);
}

}  // namespace Strata
