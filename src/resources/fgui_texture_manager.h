#pragma once
// FguiTextureManager: one UI texture per stand-alone picture, shared by every loader that shows it.
// Pictures of the content are loaded through the resource front-end by full asset path (a ".png" of the
// content is a texture in our bundles; its sprite is the whole picture); local image
// files (the web picture cache) are wrapped by file path. Loaders count their uses on each texture;
// textures whose count is 0 are disposed by the release pass that FguiTextureMgrTimer runs every 10 s.
//
// Every texture made here keeps its engine texture when disposed (an asset or the last holder frees
// it) and is not disposed by its count reaching 0 (the pass does that). Beyond the plain rules:
//   - local-file textures start the periodic check too, so they are released like the others;
//   - a failed load gives its asset reference back at once instead of keeping the handle;
//   - a local file that changed on disk (size or modification time) is decoded again: the old texture
//     leaves the pool (its holders keep it until they let it go).
// Main thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "assets/asset.h"
#include "engine/bundle_objects.h"
#include "engine/object.h"
#include "resources/fgui_texture_mgr_timer.h"
#include "ui/ui_texture.h"

namespace ResManager {

class FguiTextureManager {
  public:
    using FinishAction = std::function<void(std::shared_ptr<ui::UITexture>)>;
    static inline const std::string kTimerName = "FguiTextureMgrTimer";

    static FguiTextureManager& Instance();

    // "Assets/ResSource/" in front unless there, ".png" at the end unless there.
    static std::string KeyOf(const std::string& path);

    // Delivers the texture of a picture of the content to `finishAction` (null when it cannot be loaded):
    // at once when it is cached or loaded synchronously, else once the shared load completes.
    void GetNTexture(const std::string& path, FinishAction finishAction, bool isAsyn);
    // The texture of the image file at `path` on the device; null when it cannot be read or decoded.
    std::shared_ptr<ui::UITexture> GetNativeFile(const std::string& path);
    // One release pass: textures with no user are disposed with their sprite and asset reference.
    // True when textures remain.
    bool RemoveUnusedTexture();
    // Disposes everything and gives every asset reference back (tests, shutdown).
    void Clear();

    const std::map<std::string, std::shared_ptr<ui::UITexture>>& textures() const { return _tPool; }
    bool loading(const std::string& key) const;
    FguiTextureMgrTimer* timer() const { return _timer.Get(); }

  private:
    struct FileStamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void OnLoaded(const std::string& key, Strata::Asset& asset, const FinishAction& finishAction);
    void StartCheck();
    void Forget(const std::string& key);

    std::map<std::string, std::shared_ptr<ui::UITexture>> _tPool;
    std::map<std::string, std::shared_ptr<engine::Sprite>> _spritePool;
    std::map<std::string, std::shared_ptr<Strata::Asset>> _assetPool;
    std::map<std::string, FileStamp> _fileStamps;  // local files: what was decoded
    engine::Handle<FguiTextureMgrTimer> _timer;
};

}  // namespace ResManager
