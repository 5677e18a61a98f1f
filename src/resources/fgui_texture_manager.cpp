/*
 * Hands out shared UI textures for content pictures and local image files, kept in _tPool under a
 * content key or a file path. The sprite, asset reference and file stamp of a texture sit in
 * parallel maps under the same key, and Forget clears them together. A content request is answered
 * from the pool, joins a load in progress or starts one; OnLoaded then wraps the result and stores
 * it. Storing a texture starts the periodic check, whose passes dispose the textures with no
 * users.
 */
#include "resources/fgui_texture_manager.h"

#include "engine/engine.h"
#include "engine/file_layer.h"
#include "engine/image.h"
#include "resources/resource_mgr_ex.h"

namespace ResManager {

namespace {

// The content build stores ".png" pictures as textures: a picture is loaded as a texture and its sprite
// is the whole of it.
constexpr engine::AssetType kPictureType = engine::AssetType::Texture;

// Null when the asset holds no texture, the texture has no pixels or the sprite refuses it;
// OnLoaded treats all three as a failed load.
std::shared_ptr<engine::Sprite> SpriteOf(const Strata::Asset& asset) {
    auto texture = asset.Get<engine::Texture>();
    if (!texture || texture->pixels().empty()) return nullptr;
    auto sprite = std::make_shared<engine::Sprite>(
        texture->name(), texture->name(),
        engine::Rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())});
    std::string error;
    if (!sprite->Attach(texture, error)) return nullptr;
    return sprite;
}

std::shared_ptr<ui::UITexture> Wrap(std::shared_ptr<engine::Texture> native, engine::Rect region) {
    auto texture = std::make_shared<ui::UITexture>(std::move(native), region);
    texture->SetZeroPolicy(ui::UITexture::ZeroPolicy::Keep);
    texture->SetDestroyMethod(ui::UITexture::DestroyMethod::None);
    return texture;
}

}  // namespace

FguiTextureManager& FguiTextureManager::Instance() {
    static FguiTextureManager manager;
    return manager;
}

// Turns "icons/a" into "Assets/ResSource/icons/a.png". Both tests look anywhere in the string, so
// a complete key comes back unchanged.
std::string FguiTextureManager::KeyOf(const std::string& path) {
    std::string key = path;
    if (key.find(ResourceMgrEx::kContentRoot) == std::string::npos) key = ResourceMgrEx::kContentRoot + key;
    if (key.find(ResourceMgrEx::kImageSuffix) == std::string::npos) key += ResourceMgrEx::kImageSuffix;
    return key;
}

// A finished handle stays in _assetPool for as long as its texture is kept, so finding the key is
// not enough: the load must also be unfinished.
bool FguiTextureManager::loading(const std::string& key) const {
    auto it = _assetPool.find(key);
    return it != _assetPool.end() && !it->second->isDone();
}

void FguiTextureManager::GetNTexture(const std::string& path, FinishAction finishAction, bool isAsyn) {
    const std::string key = KeyOf(path);
    if (auto it = _tPool.find(key); it != _tPool.end()) {
        if (finishAction) finishAction(it->second);
        return;
    }
    if (loading(key)) {
        // Every waiter gets a completion of its own. The first to run makes the texture and the
        // others find it in _tPool, so all of them share one object.
        _assetPool[key]->completed.push_back(
            [this, key, finishAction](Strata::Asset& asset) { OnLoaded(key, asset, finishAction); });
        return;
    }
    ResourceMgrEx& resources = ResourceMgrEx::Instance();
    std::shared_ptr<Strata::Asset> asset =
        isAsyn ? resources.LoadAssetAsync(key, kPictureType,
                                          [this, key, finishAction](Strata::Asset& loaded) {
                                              OnLoaded(key, loaded, finishAction);
                                          })
               : resources.LoadAsset(key, kPictureType);
    if (!asset) {  // not in any manifest (logged by the asset system)
        if (finishAction) finishAction(nullptr);
        return;
    }
    // A different handle left under this key gives its reference back before it is overwritten,
    // since nothing could release it afterwards.
    if (auto old = _assetPool.find(key); old != _assetPool.end() && old->second != asset) {
        ResourceMgrEx::Instance().UnLoadResource(old->second);
        _assetPool.erase(old);
    }
    // Stored before the synchronous OnLoaded call, which looks the handle up here to release it
    // when the load failed.
    _assetPool[key] = asset;
    if (!isAsyn) OnLoaded(key, *asset, finishAction);
}

void FguiTextureManager::OnLoaded(const std::string& key, Strata::Asset& asset,
                                  const FinishAction& finishAction) {
    std::shared_ptr<engine::Sprite> sprite = SpriteOf(asset);
    if (!sprite) {
        // A failed load keeps no handle: the next request loads again.
        if (auto it = _assetPool.find(key); it != _assetPool.end() && it->second.get() == &asset) {
            // Reached only when the stored handle is the one that failed, so a newer load under
            // the same key is left alone. With several waiters the first one releases and the rest
            // just get null.
            ResourceMgrEx::Instance().UnLoadResource(it->second);
            _assetPool.erase(it);
        }
        if (finishAction) finishAction(nullptr);
        return;
    }
    if (auto it = _tPool.find(key); it != _tPool.end()) {
        if (finishAction) finishAction(it->second);
        return;
    }
    auto texture = Wrap(sprite->texture(), sprite->rect());
    _tPool[key] = texture;
    _spritePool[key] = std::move(sprite);
    StartCheck();
    if (finishAction) finishAction(texture);
}

std::shared_ptr<ui::UITexture> FguiTextureManager::GetNativeFile(const std::string& path) {
    std::error_code ec;
    // The stamp is taken before the file is read, so a write that comes in between leaves an older
    // stamp and the next call decodes the file again.
    const FileStamp stamp{std::filesystem::last_write_time(path, ec), std::filesystem::file_size(path, ec)};
    if (auto it = _tPool.find(path); it != _tPool.end()) {
        if (!ec && _fileStamps[path] == stamp) return it->second;
        // Disposed only when nobody uses it; otherwise its holders go on with the old picture
        // after it has left the pool.
        if (it->second->refCount() == 0) it->second->Dispose();
        Forget(path);  // changed on disk: decoded again below
    }
    std::string bytes, error;
    engine::Image image;
    // A failure stores nothing, so the next call tries the file again.
    if (!engine::FileLayer::ReadAll(path, bytes) || !engine::DecodeImage(bytes, image, error)) return nullptr;
    auto native = std::make_shared<engine::Texture>(path, std::move(image));
    auto texture =
        Wrap(native, {0, 0, static_cast<float>(native->width()), static_cast<float>(native->height())});
    _tPool[path] = texture;
    _fileStamps[path] = stamp;
    StartCheck();
    return texture;
}

// Works in two steps because Forget erases from _tPool, which would break the loop over it. The
// result tells the timer whether another pass is needed.
bool FguiTextureManager::RemoveUnusedTexture() {
    std::vector<std::string> unused;
    for (const auto& [key, texture] : _tPool) {
        if (texture->refCount() != 0) continue;
        texture->Dispose();
        unused.push_back(key);
    }
    for (const std::string& key : unused) Forget(key);
    return !_tPool.empty();
}

// `key` must not refer to the key inside one of these maps: the first erase would destroy it while
// the later lines still need it.
void FguiTextureManager::Forget(const std::string& key) {
    _tPool.erase(key);
    _spritePool.erase(key);
    _fileStamps.erase(key);
    if (auto it = _assetPool.find(key); it != _assetPool.end()) {
        it->second->Release();
        _assetPool.erase(it);
    }
}

// Disposes textures that are still in use as well. Dropping the timer handle makes the next
// StartCheck create a new node; a check still running stops by itself once a pass finds the pool
// empty.
void FguiTextureManager::Clear() {
    for (auto& [key, texture] : _tPool) texture->Dispose();
    for (auto& [key, asset] : _assetPool) asset->Release();
    _tPool.clear();
    _spritePool.clear();
    _assetPool.clear();
    _fileStamps.clear();
    _timer = nullptr;
}

// Called after each texture put in the pool. The handle is null at first and again once the node
// is gone, and then a new node is made; without a current engine no check starts.
void FguiTextureManager::StartCheck() {
    if (!_timer) {
        engine::Engine* engine = engine::Engine::Current();
        if (!engine) return;
        _timer = engine->CreateNode(kTimerName)->AddComponent<FguiTextureMgrTimer>();
    }
    _timer->StartCheckUnusedTexture();
}

}  // namespace ResManager
