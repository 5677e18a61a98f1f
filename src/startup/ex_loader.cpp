#include "startup/ex_loader.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"
#include "engine/image.h"

namespace host {

namespace {

// A name that stays inside the streaming-assets folder: relative, without ".." parts. Loader addresses
// come with the content, so they must not reach other files of the device.
bool StaysInside(const std::string& name) {
    if (name.starts_with('/') || name.starts_with('\\')) return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::shared_ptr<engine::Texture> ExLoader::GetNativeFile(const std::string& path) {
    std::string bytes, error;
    engine::Image image;
    if (!engine::FileLayer::ReadAll(path, bytes) || !engine::DecodeImage(bytes, image, error)) return nullptr;
    return std::make_shared<engine::Texture>(path, std::move(image));
}

void ExLoader::LoadExternal() {
    const std::string& address = url();
    if (address.find(URL_PREFIX) != std::string::npos || address.find(URL_HTTPS) != std::string::npos ||
        address.find(URL_HTTP) != std::string::npos) {
        engine::EngineLog::Error("ExLoader: textures and web pictures are not supported yet: " + address);
        OnExternalLoadFailed();
        return;
    }
    std::string name = address;
    if (const auto at = name.find(kLocalRes); at != std::string::npos) {
        name.erase(at, kLocalRes.size());
        ReplaceUrl(name);
    }
    LoadLocal(std::move(name));
}

void ExLoader::LoadLocal(std::string name) {
    std::shared_ptr<engine::Texture> native;
    if (StaysInside(name))
        native = GetNativeFile(engine::FileLayer::Join(engine::Application::streamingAssetsPath(), name));
    else
        engine::EngineLog::Error("ExLoader: local picture outside the streaming assets refused: " + name);
    if (!native) native = std::make_shared<engine::Texture>(std::move(name), engine::Image{});
    auto texture = std::make_shared<ui::UITexture>(std::move(native));
    texture->SetZeroPolicy(ui::UITexture::ZeroPolicy::Keep);
    texture->AddRef();
    OnExternalLoadSuccess(std::move(texture));
}

void ExLoader::FreeExternal(ui::UITexture& texture) {
    texture.Release();
}

}  // namespace host
