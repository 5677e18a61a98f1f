/*
 * Loads assets by name or path, creates scene objects from templates, and keeps the reference
 * counts of the loaded assets in balance. Synchronous loads go through Strata::Asset::Load, and a
 * load that yields no usable object gives its reference back before returning null. Instantiate
 * records each node with its asset in _goAssets, and Destroy uses that record to release the
 * asset; nodes from LoadPrefab are not recorded. A single component, found or created by Instance,
 * serves the callers, and the UI toolkit reads its assets through LoadUiAssetBytes.
 */
#include "resources/resource_mgr_ex.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/image.h"
#include "resources/ui_asset_source.h"

namespace ResManager {
namespace {

// Holds a handle instead of a pointer, so a component that was destroyed tests as empty in
// Instance.
engine::Handle<ResourceMgrEx>& KnownInstance() {
    static engine::Handle<ResourceMgrEx> instance;
    return instance;
}

ResourceMgrEx* FindInScene(const engine::Engine& engine) {
    for (const auto& root : engine.roots())
        if (auto* found = root->GetComponentInChildren<ResourceMgrEx>()) return found;
    return nullptr;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The size test must come first: with a shorter text the subtraction would wrap around and
    // substr would throw std::out_of_range.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Gives back the reference a successful load took; a failed asset gave its own back already.
void ReleaseLoaded(const std::shared_ptr<Strata::Asset>& asset) {
    if (asset && asset->error.empty()) asset->Release();
}

// The template of a synchronous load, or null (the reference given back when the asset holds none).
std::shared_ptr<engine::NodeTemplate> LoadTemplate(const std::string& path,
                                                   std::shared_ptr<Strata::Asset>& asset) {
    asset = Strata::Asset::Load(path, engine::AssetType::NodeTemplate);
    if (!asset) return nullptr;
    auto prefab = asset->Get<engine::NodeTemplate>();
    // The reference is already given back when null is returned, so callers release `asset` only
    // when they got a template and then failed to use it.
    if (!prefab) ReleaseLoaded(asset);
    return prefab;
}

// Creates a node without a parent. Null means no running engine or a failed instantiation, and
// only the second is logged here; the template's reference stays the caller's concern in both
// cases.
engine::Node* Spawn(const engine::NodeTemplate& prefab) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return nullptr;
    std::string error;
    engine::Node* node = prefab.Instantiate(*engine, nullptr, error);
    if (!node) engine::EngineLog::Error(prefab.name() + ": " + error);
    return node;
}

// The match is case-sensitive, so "icon.PNG" does not count as an image and would be loaded as
// text.
bool IsImagePath(std::string_view path) {
    return EndsWith(path, ".png") || EndsWith(path, ".jpg") || EndsWith(path, ".jpeg");
}

}  // namespace

// ------------------------------------------------------------------------------------------ paths

std::string ResourceMgrEx::ResPath(std::string_view name, std::string_view suffix) {
    // Plain joining with no separator or check: "ui/Box" with ".prefab" gives
    // "Assets/ResSource/ui/Box.prefab", and a name that already has the root or suffix would get
    // it twice.
    std::string path = kContentRoot;
    path.append(name).append(suffix);
    return path;
}

std::string ResourceMgrEx::AudioName(std::string_view name) {
    std::string result(name);
    // FLAC is decoded too, so a name of one keeps its suffix like WAV and MP3.
    if (!EndsWith(name, ".wav") && !EndsWith(name, ".mp3") && !EndsWith(name, ".flac")) result += ".ogg";
    return result;
}

ResourceMgrEx& ResourceMgrEx::Instance() {
    auto& known = KnownInstance();
    if (known) return *known;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) throw std::logic_error("ResourceMgrEx.Instance needs a running engine");
    // A component already placed in the scene is preferred, so that a second one with its own
    // tracking table is not created beside it.
    ResourceMgrEx* instance = FindInScene(*engine);
    if (!instance) {
        engine::Node* node = engine->CreateNode("ResourceMgrEx");
        engine->DontDestroyOnLoad(node);
        instance = node->AddComponent<ResourceMgrEx>();
    }
    // Remembering the instance spares later calls the scene search until OnDestroy clears the
    // handle.
    known = instance;
    return *instance;
}

void ResourceMgrEx::OnDestroy() {
    // Only the known instance clears the handle; destroying another component of this type must
    // not make Instance forget the one in use.
    if (KnownInstance().Get() == this) KnownInstance().Reset();
}

// ------------------------------------------------------------------------------------------ loads

engine::Node* ResourceMgrEx::LoadPrefab(const std::string& name) {
    const std::string path = ResPath(name, kPrefabSuffix);
    std::shared_ptr<Strata::Asset> asset;
    engine::Node* node = nullptr;
    if (auto prefab = LoadTemplate(path, asset)) {
        // On success the asset goes out of scope without Release, which is what keeps the template
        // loaded. Each successful call takes one more reference, and passing the node to Destroy
        // does not give it back.
        node = Spawn(*prefab);
        if (!node) ReleaseLoaded(asset);  // nothing holds the template then
    }
    if (!node) engine::EngineLog::Error("LoadPrefab Error ! path = " + path + "，资源不存在");
    return node;
}

std::shared_ptr<engine::AssetObject> ResourceMgrEx::LoadObject(const std::string& path,
                                                               engine::AssetType type) {
    auto asset = Strata::Asset::Load(path, type);
    if (!asset) return nullptr;
    // The stored type must equal the requested one, since LoadResource then casts to the matching
    // class. On a match the reference stays taken on behalf of the returned object.
    if (asset->asset && asset->asset->type() == type) return asset->asset;
    ReleaseLoaded(asset);
    return nullptr;
}

std::shared_ptr<engine::Material> ResourceMgrEx::LoadMaterial(const std::string& name) {
    // The suffix is empty, so `name` must carry its own file extension.
    auto asset = LoadResource<engine::MaterialAsset>(name, "");
    return asset ? asset->material() : nullptr;
}

std::shared_ptr<engine::Sprite> ResourceMgrEx::LoadSprite(const std::string& name) {
    return LoadResource<engine::Sprite>(name, kImageSuffix);
}

std::shared_ptr<engine::Texture> ResourceMgrEx::LoadTexture(const std::string& name) {
    return LoadResource<engine::Texture>(name, kImageSuffix);
}

std::shared_ptr<engine::AudioClip> ResourceMgrEx::LoadAudio(const std::string& name) {
    // AudioName has already settled the extension, hence the empty suffix: "bgm" loads
    // "Assets/ResSource/bgm.ogg".
    return LoadResource<engine::AudioClip>(AudioName(name), "");
}

std::shared_ptr<engine::TextAsset> ResourceMgrEx::LoadTextAsset(const std::string& name, bool bAfterRemove) {
    auto asset = Strata::Asset::Load(name, engine::AssetType::Text);
    if (!asset) return nullptr;
    auto text = asset->Get<engine::TextAsset>();
    // Also releases when the asset holds no text, whatever the flag says, because the caller gets
    // null and has nothing to give back. The text pointer is taken before the release.
    if (bAfterRemove || !text) ReleaseLoaded(asset);
    return text;
}

std::shared_ptr<Strata::Asset> ResourceMgrEx::LoadAsset(const std::string& path, engine::AssetType type) {
    return Strata::Asset::Load(path, type);
}

std::shared_ptr<Strata::Asset> ResourceMgrEx::LoadAssetAsync(const std::string& path,
                                                             Strata::Asset::Callback completeAction) {
    // Without a type the asset is requested as a node template; other kinds need the overload that
    // takes one.
    return LoadAssetAsync(path, engine::AssetType::NodeTemplate, std::move(completeAction));
}

std::shared_ptr<Strata::Asset> ResourceMgrEx::LoadAssetAsync(const std::string& path, engine::AssetType type,
                                                             Strata::Asset::Callback completeAction) {
    return Strata::Asset::LoadAsync(path, type, std::move(completeAction));
}

void ResourceMgrEx::UnLoadResource(const std::shared_ptr<Strata::Asset>& asset) {
    // Gives back one reference per call, so call it once for each load that was kept.
    if (asset) asset->Release();
}

// ------------------------------------------------------------------------------- tracked instances

engine::Node* ResourceMgrEx::Instantiate(const std::string& resPath) {
    std::shared_ptr<Strata::Asset> asset;
    // Takes a name below the content root without suffix, whereas InstantiateAsync expects the
    // complete asset path.
    auto prefab = LoadTemplate(ResPath(resPath, kPrefabSuffix), asset);
    if (!prefab) return nullptr;
    engine::Node* go = Spawn(*prefab);
    if (!go) {
        ReleaseLoaded(asset);
        return nullptr;
    }
    // The node's address is the key, and the handle beside it lets Destroy check that the address
    // still belongs to the same node. The asset moves into the entry, which now holds the
    // reference.
    _goAssets[go] = Tracked{go, std::move(asset)};
    return go;
}

void ResourceMgrEx::Destroy(engine::Node* go) {
    if (!go) return;
    std::shared_ptr<Strata::Asset> asset;
    if (auto it = _goAssets.find(go); it != _goAssets.end()) {
        // A different node at the address of a tracked one that was destroyed elsewhere is not tracked.
        if (it->second.go.Get() == go) asset = std::move(it->second.asset);
        _goAssets.erase(it);
    }
    go->engine().Destroy(go);
    if (asset) asset->Release();
}

std::shared_ptr<Strata::InstantiateObject> ResourceMgrEx::InstantiateAsync(
    const std::string& resPath, Strata::Operation::Callback nCompleted) {
    auto operation = Strata::InstantiateObject::InstantiateAsync(resPath);
    if (nCompleted) {
        // Chains the callbacks rather than replacing the one already set: the operation's own runs
        // first, then the added one. The old callback is moved into the lambda before the
        // assignment overwrites it.
        operation->completed = [previous = std::move(operation->completed),
                                added = std::move(nCompleted)](Strata::Operation& done) {
            if (previous) previous(done);
            added(done);
        };
    }
    return operation;
}

std::shared_ptr<Strata::InstantiateObject> ResourceMgrEx::InstantiateAsync(
    const std::string& resPath, std::function<void(engine::Node*)> callFunc) {
    // The explicitly typed empty callback selects the other overload; a plain nullptr would fit
    // both.
    if (!callFunc) return InstantiateAsync(resPath, Strata::Operation::Callback());
    return InstantiateAsync(resPath, [callFunc = std::move(callFunc)](Strata::Operation& done) {
        // The cast holds because the operation was created as an InstantiateObject by the overload
        // called here. An empty result handle reaches `callFunc` as null.
        callFunc(static_cast<Strata::InstantiateObject&>(done).result.Get());
    });
}

void ResourceMgrEx::Destroy(const std::shared_ptr<Strata::InstantiateObject>& instantiateObject) {
    // The operation itself gives up its instance and reference, so _goAssets is not involved.
    if (instantiateObject) instantiateObject->Destroy();
}

// ------------------------------------------------------------------------------------------ files

void ResourceMgrEx::SaveFile(std::string_view data, const std::string& path) {
    const std::filesystem::path file(path);
    // A bare file name has no parent, and create_directories must not be called with an empty
    // path. Folders that already exist are no error.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    // Binary mode writes the bytes without newline translation, and truncation discards the old
    // content as soon as the file is opened.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot open " + path + " for writing");
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffered bytes, so the test below also catches a write that fails only
    // then, such as on a full disk.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// ---------------------------------------------------------------------------------- UI asset source

ui::LoadedAsset LoadUiAssetBytes(const std::string& assetPath) {
    // The extension decides which type is requested; the branches below then go by what the asset
    // really holds.
    const bool image = IsImagePath(assetPath);
    auto asset = Strata::Asset::Load(assetPath, image ? engine::AssetType::Texture : engine::AssetType::Text);
    if (!asset) return {"", "FileNotFoundException " + assetPath};
    ui::LoadedAsset result;
    if (!asset->error.empty()) {
        result.error = asset->error;
    } else if (auto text = asset->Get<engine::TextAsset>()) {
        result.bytes = text->bytes();
    } else if (auto texture = asset->Get<engine::Texture>()) {
        std::string error;
        // The texture is encoded again as PNG, so a ".jpg" path also yields PNG bytes. An encoding
        // failure is reported with the path in front.
        if (!engine::EncodePng(texture->image(), result.bytes, error))
            result.error = assetPath + ": " + error;
    } else {
        result.error = assetPath + ": not a text or image asset";
    }
    // Safe to release only now, after the bytes were copied into the result. For an asset with an
    // error this does nothing, as its reference is already back.
    ReleaseLoaded(asset);
    return result;
}

void InstallUiAssetSource() {
    host::SetUiAssetSource(&LoadUiAssetBytes);
}

}  // namespace ResManager
