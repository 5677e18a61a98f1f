/*
 * Chooses a way to load from the form of the address: the texture manager, the web cache or a
 * download, or a local file. External pictures that load end in Show, which takes the reference
 * that FreeExternal later releases. Answers can arrive after the loader was disposed or given
 * another address, so the callbacks hold a handle and the address they were made for, and drop the
 * result when either no longer fits. mExLoadCreateDownLoad and m_listener together name the
 * loader's place in a download and must change together.
 */
#include "startup/ex_loader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"
#include "engine/image.h"
#include "resources/fgui_texture_manager.h"
#include "resources/ui_package_manager.h"
#include "ui/package.h"

namespace host {

namespace {

// A name that stays inside the streaming-assets folder: relative, without ".." parts. Loader addresses
// come with the content, so they must not reach other files of the device.
bool StaysInside(const std::string& name) {
    // Whole segments are compared, with both slash kinds as separators: "a/../b" is refused
    // because its second segment is "..", while "a..b/c" passes. The last segment has no separator
    // after it, so end becomes the length, start moves past it and the loop stops.
    if (name.starts_with('/') || name.starts_with('\\')) return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// 64-bit FNV-1a. The result names files that outlive the process, so changing it would make
// pictures already cached unfindable.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The last path segment with only letters, digits, '.', '-' and '_', not starting with a dot, at most 64
// characters; "picture" when nothing is left.
std::string ReadableName(std::string_view path) {
    // Without a slash, find_last_of gives npos and adding 1 wraps to 0, which keeps the whole
    // text. Characters outside the set become '_', as does a leading dot: "/a/.b c.png" gives
    // "_b_c.png". A name of underscores alone says nothing, so it becomes "picture".
    std::string_view last = path.substr(path.find_last_of('/') + 1);
    std::string name;
    for (const unsigned char c : last.substr(0, 64))
        name += std::isalnum(c) || c == '-' || c == '_' || (c == '.' && !name.empty()) ? static_cast<char>(c)
                                                                                       : '_';
    return name.empty() || name.find_first_not_of('_') == std::string::npos ? "picture" : name;
}

std::shared_ptr<ui::UITexture> KeptTexture(std::shared_ptr<engine::Texture> native) {
    auto texture = std::make_shared<ui::UITexture>(std::move(native));
    texture->SetZeroPolicy(ui::UITexture::ZeroPolicy::Keep);
    return texture;
}

}  // namespace

ExLoader::ExLoader() : URL_ROOT(engine::Application::persistentDataPath()) {}

std::shared_ptr<engine::Texture> ExLoader::GetNativeFile(const std::string& path) {
    std::string bytes, error;
    engine::Image image;
    if (!engine::FileLayer::ReadAll(path, bytes) || !engine::DecodeImage(bytes, image, error)) return nullptr;
    return std::make_shared<engine::Texture>(path, std::move(image));
}

std::optional<std::string> ExLoader::CachePath(const std::string& url) {
    std::string_view rest = url;
    if (rest.starts_with(URL_HTTPS))
        rest.remove_prefix(URL_HTTPS.size());
    else if (rest.starts_with(URL_HTTP))
        rest.remove_prefix(URL_HTTP.size());
    else
        return std::nullopt;
    // The scheme, query and fragment take no part in the name, so addresses that differ only there
    // share one cache file.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    // Host names ignore case but paths may not, so only the host is lowered. With
    // "HOST/img/a.png?v=2" after the scheme, the hash covers "host/img/a.png" and the file name
    // ends in "_a.png". A bare host counts as having the path "/".
    std::string host(rest.substr(0, slash));
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (host.empty()) return std::nullopt;
    const std::string_view path =
        slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    // Sixteen hexadecimal digits and the terminating zero.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(host + std::string(path))));
    const std::filesystem::path folder =
        std::filesystem::path(engine::Application::persistentDataPath()) / kWebCacheFolder;
    return (folder / (std::string(hash) + "_" + ReadableName(path))).string();
}

void ExLoader::LoadExternal() {
    const std::string& address = url();
    if (const auto at = address.find(URL_PREFIX); at != std::string::npos) {
        LoadManagedTexture(address.substr(at + URL_PREFIX.size()));
    } else if (address.find(URL_HTTPS) != std::string::npos || address.find(URL_HTTP) != std::string::npos) {
        LoadWebPicture(address);
    } else {
        std::string name = address;
        if (const auto at = name.find(kLocalRes); at != std::string::npos) {
            name.erase(at, kLocalRes.size());
            ReplaceUrl(name);
        }
        LoadLocal(std::move(name));
    }
}

void ExLoader::Show(std::shared_ptr<ui::UITexture> texture) {
    // The reference is taken before the texture is handed over, so it is already counted when the
    // base class starts using it.
    texture->AddRef();
    OnExternalLoadSuccess(std::move(texture));
}

void ExLoader::LoadManagedTexture(const std::string& name) {
    if (name.empty()) return;
    // A copy, because the callback compares it with url() after the loader may have been given
    // another address.
    const std::string address = url();
    engine::Handle<ExLoader> self(this);
    try {
        ResManager::FguiTextureManager::Instance().GetNTexture(
            name,
            [self, address](std::shared_ptr<ui::UITexture> texture) {
                if (!self || self->isDisposed() || self->url() != address) return;
                if (!texture)
                    self->OnExternalLoadFailed();
                else
                    self->Show(std::move(texture));
            },
            isAsyn);
    } catch (const std::exception& e) {
        engine::EngineLog::Error("can not find : " + address);
        OnExternalLoadFailed();
    }
}

void ExLoader::LoadWebPicture(const std::string& address) {
    const std::optional<std::string> cachePath = CachePath(address);
    if (!cachePath) {
        engine::EngineLog::Error("ExLoader: no host in the web address " + address);
        OnExternalLoadFailed();
        return;
    }
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as not cached.
    // A cached picture runs none of the download callbacks.
    if (std::filesystem::is_regular_file(*cachePath, ec)) {
        if (auto texture = ResManager::FguiTextureManager::Instance().GetNativeFile(*cachePath))
            Show(texture);
        return;
    }
    // A loader can remember only one download, so it leaves the previous one before the handle and
    // id are overwritten.
    StopDownImage();
    engine::Handle<ExLoader> self(this);
    // The callbacks are copied now, so setting DownFunc and the others later has no effect on this
    // download.
    ExLoadCreateDownLoad::Listener listener{
        DownFunc, EndDownFunc, ErrorDownFunc,
        [self, address, path = *cachePath](std::shared_ptr<engine::Texture> t) {
            if (!self || self->isDisposed() || self->url() != address) return;
            self->mExLoadCreateDownLoad = nullptr;
            self->ShowDownloaded(path, std::move(t));
        }};
    // Called for a joined download as well as for a new one.
    if (StarDownFunc) StarDownFunc();
    if (ExLoadCreateDownLoad* running = ExLoadCreateDownLoad::Running(address)) {
        mExLoadCreateDownLoad = running;
        m_listener = running->Join(std::move(listener));
        return;
    }
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        OnExternalLoadFailed();
        return;
    }
    auto* download =
        engine->CreateNode(ExLoadCreateDownLoad::kNodeName)->AddComponent<ExLoadCreateDownLoad>();
    mExLoadCreateDownLoad = download;
    m_listener = download->DownLoadImage(address, *cachePath, std::move(listener));
}

void ExLoader::ShowDownloaded(const std::string& cachePath, std::shared_ptr<engine::Texture> texture) {
    // The cached file's texture, shared with later loads; the downloaded one when it could not be cached.
    auto shown = ResManager::FguiTextureManager::Instance().GetNativeFile(cachePath);
    if (!shown) {
        shown = std::make_shared<ui::UITexture>(std::move(texture));
        // Listeners of one download receive the same native texture, so this wrapper must not
        // destroy it under the others.
        shown->SetDestroyMethod(ui::UITexture::DestroyMethod::None);
    }
    Show(std::move(shown));
}

void ExLoader::StopDownImage() {
    // The handle yields null once the download object is gone; then only the fields are reset, and
    // repeated calls do no harm.
    if (ExLoadCreateDownLoad* download = mExLoadCreateDownLoad.Get()) download->Leave(m_listener);
    mExLoadCreateDownLoad = nullptr;
    m_listener = 0;
}

void ExLoader::LoadLocal(std::string name) {
    std::shared_ptr<engine::Texture> native;
    if (StaysInside(name))
        native = GetNativeFile(engine::FileLayer::Join(engine::Application::streamingAssetsPath(), name));
    else
        engine::EngineLog::Error("ExLoader: local picture outside the streaming assets refused: " + name);
    // A refused name and an unreadable file end alike: the loader shows an empty image and does
    // not take the load-failed path.
    if (!native) native = std::make_shared<engine::Texture>(std::move(name), engine::Image{});
    Show(KeptTexture(std::move(native)));
}

void ExLoader::LoadFromPackage(const std::string& itemURL) {
    const ui::PackageItem* item = ui::Package::GetItemByURL(itemURL);
    if (item && item->name.starts_with(I18N_PREFIX)) {
        // The replacement is sought in the item's own package: "i18n_title" becomes "cha_title".
        // If that item does not exist, the original is loaded.
        const std::string replaced = kI18nReplacement + item->name.substr(I18N_PREFIX.size());
        const std::string address = ExUIPackage::CreateExtensionUrl(item->owner->name(), replaced);
        if (ui::Package::GetItemByURL(address)) {
            // The qualified call goes straight to the base class; an unqualified one would enter
            // this override again.
            ui::Loader::LoadFromPackage(address);
            return;
        }
    }
    ui::Loader::LoadFromPackage(itemURL);
}

void ExLoader::FreeExternal(ui::UITexture& texture) {
    texture.Release();
}

void ExLoader::OnDispose() {
    // Leaving first stops progress reports to this loader's callbacks, and ends the download if no
    // one else is listening.
    StopDownImage();
    ui::Loader::OnDispose();
}

}  // namespace host
