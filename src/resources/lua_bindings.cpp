// Lua bindings of the resource front-end and the UI package manager. The loads that return scene objects and
// engine objects call the C++ API (engine objects travel as handles and read nil once destroyed). The ones
// that return assets and instantiations forward to small Lua functions over Strata.Asset and
// Strata.InstantiateObject, whose bindings keep a share of each object for as long as Lua holds it.
#include "resources/lua_bindings.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset.h"
#include "assets/instantiate_object.h"
#include "engine/engine_log.h"
#include "lua/class_binder.h"
#include "lua/state.h"
#include "resources/fgui_texture_manager.h"
#include "resources/resource_mgr_ex.h"
#include "resources/ui_package_manager.h"
#include "ui/lua_bindings.h"

namespace ResManager {
namespace {

// Strata is looked up at call time, so the order in which the subsystems bind does not matter.
constexpr const char* kAssetFunctionsGlobal = "__ResManagerAssetFunctions";
constexpr const char* kAssetFunctions = R"lua(
__ResManagerAssetFunctions = {
    LoadAsset = function(path, assetType)
        return Strata.Asset.Load(path, assetType)
    end,
    LoadAssetAsync = function(path, assetType, completeAction)
        return Strata.Asset.LoadAsync(path, assetType, completeAction)
    end,
    InstantiateAsync = function(resPath, callFunc)
        local operation = Strata.InstantiateObject.InstantiateAsync(resPath)
        if type(callFunc) == "function" then
            operation.completed = function(done) callFunc(done.result) end
        end
        return operation
    end,
}
)lua";

// The first result of a call, nil when it failed (the binding layer logged the Lua error).
template <class... Args>
lua::Value FirstResult(const lua::Function& function, Args&&... args) {
    std::optional<std::vector<lua::Value>> results = function.Call(std::forward<Args>(args)...);
    if (!results || results->empty()) return lua::Value();
    return std::move(results->front());
}

struct AssetFunctions {
    lua::Function loadAsset, loadAssetAsync, instantiateAsync;
};

AssetFunctions LoadAssetFunctions(lua::State& state) {
    if (!state.DoString(kAssetFunctions, "ResManager.ResourceMgrEx")) return {};
    const lua::Table table = state.GetTable(kAssetFunctionsGlobal);
    state.SetGlobal(kAssetFunctionsGlobal, lua::Value());
    AssetFunctions functions{table.Get<lua::Function>("LoadAsset").value_or(lua::Function()),
                             table.Get<lua::Function>("LoadAssetAsync").value_or(lua::Function()),
                             table.Get<lua::Function>("InstantiateAsync").value_or(lua::Function())};
    if (!functions.loadAsset || !functions.loadAssetAsync || !functions.instantiateAsync)
        engine::EngineLog::Error("ResManager.ResourceMgrEx: the asset functions did not load");
    return functions;
}

// ExUIPackage: a global table of class-wide operations.
void BindUiPackageManager(lua::State& state) {
    using host::ExUIPackage;
    lua::Class<ExUIPackage>(state, "", "ExUIPackage")
        .Static("LazyInitData", &ExUIPackage::LazyInitData)
        .Static("InitUiToolkit", &ExUIPackage::InitUiToolkit)
        .Static("ReloadFguiFont", &ExUIPackage::ReloadFguiFont)
        .Static("LoadPackage", &ExUIPackage::LoadPackage)
        .Static("UnloadPackage",
                [](const std::string& pkgName) { ExUIPackage::UnloadPackage(pkgName, false); })
        .Static("UnloadPackage", &ExUIPackage::UnloadPackage)
        .Static("StopCheckUnused", &ExUIPackage::StopCheckUnused)
        .Static("ClearAllData", &ExUIPackage::ClearAllData)
        .Static("ClearIds", &ExUIPackage::ClearIds)
        .Static("ClearDatas", &ExUIPackage::ClearDatas)
        .Static("Clearloaders", &ExUIPackage::Clearloaders)
        .Static("CreateExtensionUrl", &ExUIPackage::CreateExtensionUrl)
        .Static("LogLoadedPackage", &ExUIPackage::LogLoadedPackage);
}

std::optional<ui::TextureRef> RefOf(const std::shared_ptr<ui::UITexture>& texture) {
    if (!texture) return std::nullopt;
    return ui::TextureRef{texture};
}

// ResManager.FguiTextureManager.Instance: GetNTexture(path, finishAction, isAsyn) calls finishAction with
// the texture or nil; GetNativeFile(path) returns it or nil.
void BindTextureManager(lua::State& state) {
    lua::Class<FguiTextureManager>(state, "ResManager", "FguiTextureManager")
        .StaticProperty("Instance", [] { return &FguiTextureManager::Instance(); })
        .Method("GetNTexture",
                [](FguiTextureManager& m, const std::string& path, lua::Function finishAction, bool isAsyn) {
                    m.GetNTexture(
                        path,
                        [finishAction](std::shared_ptr<ui::UITexture> texture) {
                            if (finishAction.valid()) finishAction.Call(RefOf(texture));
                        },
                        isAsyn);
                })
        .Method("GetNativeFile",
                [](FguiTextureManager& m, const std::string& path) { return RefOf(m.GetNativeFile(path)); })
        .Method("RemoveUnusedTexture", &FguiTextureManager::RemoveUnusedTexture);
}

}  // namespace

void RegisterResourceBindings(lua::State& state) {
    BindUiPackageManager(state);
    BindTextureManager(state);
    const AssetFunctions f = LoadAssetFunctions(state);
    lua::Class<ResourceMgrEx>(state, "ResManager", "ResourceMgrEx")
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return &ResourceMgrEx::Instance(); })
        .Method("LoadPrefab", &ResourceMgrEx::LoadPrefab)
        .Method("LoadSprite",
                [](ResourceMgrEx& self, const std::string& name) { return self.LoadSprite(name).get(); })
        .Method("LoadTexture",
                [](ResourceMgrEx& self, const std::string& name) { return self.LoadTexture(name).get(); })
        .Method("LoadAudio",
                [](ResourceMgrEx& self, const std::string& name) { return self.LoadAudio(name).get(); })
        // The text, or nil when the asset is missing or holds no text.
        .Method("LoadTextAsset",
                [](ResourceMgrEx& self, const std::string& name,
                   bool bAfterRemove) -> std::optional<std::string> {
                    auto text = self.LoadTextAsset(name, bAfterRemove);
                    if (!text) return std::nullopt;
                    return text->text();
                })
        // The caller owns one reference of the asset (UnLoadResource gives it back).
        .Method("LoadAsset", [load = f.loadAsset](ResourceMgrEx&, lua::Value path,
                                                  lua::Value type) { return FirstResult(load, path, type); })
        .Method("LoadAssetAsync",
                [load = f.loadAssetAsync](ResourceMgrEx&, lua::Value path, lua::Value completeAction) {
                    return FirstResult(load, path, "nodeTemplate", completeAction);
                })
        .Method("LoadAssetAsync",
                [load = f.loadAssetAsync](ResourceMgrEx&, lua::Value path, lua::Value type,
                                          lua::Value completeAction) {
                    return FirstResult(load, path, type, completeAction);
                })
        .Method(
            "UnLoadResource",
            [](ResourceMgrEx& self, Strata::Asset* asset) {
                if (asset)
                    self.UnLoadResource(std::static_pointer_cast<Strata::Asset>(asset->shared_from_this()));
            })
        .Method("Instantiate", &ResourceMgrEx::Instantiate)
        .Method("Destroy", [](ResourceMgrEx& self, engine::Node* go) { self.Destroy(go); })
        .Method("Destroy",
                [](ResourceMgrEx&, Strata::InstantiateObject* instantiateObject) {
                    if (instantiateObject) instantiateObject->Destroy();
                })
        // `callFunc` receives the new scene object.
        .Method("InstantiateAsync",
                [instantiate = f.instantiateAsync](ResourceMgrEx&, lua::Value resPath, lua::Value callFunc) {
                    return FirstResult(instantiate, resPath, callFunc);
                })
        .Static("SaveFile", [](const std::string& data, const std::string& path) {
            ResourceMgrEx::SaveFile(data, path);
        });
}

}  // namespace ResManager
