/*
 * Keeps the registry of added packages and turns each description into named items that objects
 * are built from. AddPackage reads the description, decodes the textures, cuts the pictures out of
 * them and registers the package last, so lookups do not meet a half-built one. The create calls
 * find a component item and hand it to ObjectFactory, which comes back through GetItem and
 * GetItemByURL for the parts inside. Items point back into their package and are valid only while
 * it lives.
 */
#include "ui/package.h"

#include <algorithm>

#include "engine/engine_log.h"
#include "engine/image.h"
#include "engine/main_thread.h"
#include "ui/object_factory.h"
#include "ui/package_reader.h"
#include "ui/ui_component.h"

namespace ui {

namespace {

std::vector<std::shared_ptr<Package>>& Registry() {
    static std::vector<std::shared_ptr<Package>> packages;
    return packages;
}

// Names and ids are matched in one pass, so if one package's name equals another's id, the one
// added first wins.
std::shared_ptr<Package> Find(std::string_view nameOrId) {
    for (const auto& p : Registry())
        if (p->name() == nameOrId || p->id() == nameOrId) return p;
    return nullptr;
}

std::shared_ptr<Package> Fail(const std::string& message, std::string* error) {
    engine::EngineLog::Error("ui: " + message);
    if (error) *error = message;
    return nullptr;
}

// The far edges may touch the border: in a texture 256 wide, x 192 with width 64 fits, x 193 does
// not.
bool Fits(const engine::Rect& r, const engine::Texture& t) {
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= t.width() && r.y + r.height <= t.height();
}

}  // namespace

// ------------------------------------------------------------------------------------------ registry

std::shared_ptr<Package> Package::AddPackage(const std::string& assetPath, const LoadFunction& load,
                                             std::string* error) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    // Checked before loading, so adding the same path again reads no assets.
    for (const auto& p : Registry())
        if (p->assetPath() == assetPath) return p;
    const std::string source = assetPath + "_fui";
    if (!load) return Fail(source + ": no load function", error);
    LoadedAsset asset = load(source);
    if (!asset.error.empty()) return Fail(source + ": " + asset.error, error);
    PackageDescription description;
    std::string readError;
    if (!ReadPackageDescription(source, asset.bytes, description, readError)) return Fail(readError, error);
    // Name and id are known only once the description is read, hence this second check. It comes
    // before any texture is loaded, and the package returned may have another asset path.
    if (auto existing = GetById(description.id)) return existing;
    if (auto existing = GetByName(description.name)) return existing;

    // The description is moved away here, so the checks above must come first. Textures are loaded
    // before the items are made, because MakeItems looks its pictures' textures up in m_textures.
    auto package = std::make_shared<Package>(assetPath, std::move(description));
    package->LoadTextures(load);
    package->MakeItems();
    Registry().push_back(package);
    return package;
}

bool Package::RemovePackage(const std::string& nameOrId) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    auto& registry = Registry();
    auto it = std::find_if(registry.begin(), registry.end(),
                           [&](const auto& p) { return p->name() == nameOrId || p->id() == nameOrId; });
    if (it == registry.end()) return false;
    // Holds the package past the erase, so its textures are disposed when lookups can no longer
    // find it. Other holders may keep the package itself alive, but with disposed textures.
    std::shared_ptr<Package> package = std::move(*it);
    registry.erase(it);
    package->DisposeTextures();
    return true;
}

void Package::RemoveAllPackages() {
    auto packages = std::move(Registry());
    // A moved-from vector has no guaranteed content, so it is cleared explicitly before the
    // textures go.
    Registry().clear();
    for (auto& p : packages) p->DisposeTextures();
}

std::shared_ptr<Package> Package::GetByName(std::string_view name) {
    for (const auto& p : Registry())
        if (p->name() == name) return p;
    return nullptr;
}

std::shared_ptr<Package> Package::GetById(std::string_view id) {
    for (const auto& p : Registry())
        if (p->id() == id) return p;
    return nullptr;
}

// Refers to the live registry: adding or removing packages while looping over it invalidates the
// iterators.
const std::vector<std::shared_ptr<Package>>& Package::packages() {
    return Registry();
}

std::string Package::URL(std::string_view package, std::string_view item) {
    return "ui://" + std::string(package) + "/" + std::string(item);
}

const PackageItem* Package::GetItemByURL(std::string_view url) {
    if (!url.starts_with("ui://")) return nullptr;
    url.remove_prefix(5);
    const size_t slash = url.find('/');
    if (slash == std::string_view::npos) return nullptr;
    auto package = Find(url.substr(0, slash));
    // The local shared pointer ends here, so the returned item depends on the registry or another
    // holder keeping the package.
    return package ? package->GetItem(url.substr(slash + 1)) : nullptr;
}

std::shared_ptr<UIComponent> Package::CreateObject(std::string_view packageName,
                                                   std::string_view componentName) {
    auto package = Find(packageName);
    if (!package) {
        engine::EngineLog::Error("ui: no package " + std::string(packageName) + " for " +
                                 std::string(componentName));
        return nullptr;
    }
    return package->CreateObject(componentName);
}

std::shared_ptr<UIComponent> Package::CreateObjectFromURL(std::string_view url) {
    const PackageItem* item = GetItemByURL(url);
    if (!item || item->kind != PackageItem::Kind::Component) {
        engine::EngineLog::Error("ui: no component at " + std::string(url));
        return nullptr;
    }
    return ObjectFactory::Build(*item->owner, *item->component);
}

// ------------------------------------------------------------------------------------------ package

Package::Package(std::string assetPath, PackageDescription description)
    : m_assetPath(std::move(assetPath)), m_description(std::move(description)) {}

// Covers packages destroyed without being removed. After RemovePackage the textures are disposed a
// second time, so Dispose must tolerate repeated calls.
Package::~Package() {
    DisposeTextures();
}

// The first match wins. MakeItems puts pictures ahead of components, so a picture hides a
// component of the same name.
const PackageItem* Package::GetItem(std::string_view name) const {
    for (const auto& item : m_items)
        if (item.name == name) return &item;
    return nullptr;
}

std::shared_ptr<UIComponent> Package::CreateObject(std::string_view componentName) const {
    const PackageItem* item = GetItem(componentName);
    if (!item || item->kind != PackageItem::Kind::Component) {
        engine::EngineLog::Error("ui: package " + name() + " has no component " + std::string(componentName));
        return nullptr;
    }
    return ObjectFactory::Build(*this, *item->component);
}

void Package::LoadTextures(const LoadFunction& load) {
    for (const auto& t : m_description.textures) {
        // With asset path "ui/main" and file "atlas.png" this gives "ui/main_atlas.png".
        const std::string path = m_assetPath + "_" + t.file;
        std::shared_ptr<UITexture> texture;
        LoadedAsset asset = load(path);
        engine::Image image;
        std::string error = asset.error;
        // Decoding is skipped when loading already failed; either way `error` holds the text to
        // log.
        if (error.empty() && engine::DecodeImage(asset.bytes, image, error)) {
            texture = std::make_shared<UITexture>(std::make_shared<engine::Texture>(path, std::move(image)));
            texture->SetZeroPolicy(UITexture::ZeroPolicy::Keep);
        } else {
            engine::EngineLog::Error("ui: " + path + ": " + error);
        }
        // A failed texture is still entered, as null, so the rest of the package stays usable.
        m_textures.emplace_back(t.name, std::move(texture));
    }
}

void Package::MakeItems() {
    for (const auto& picture : m_description.images) {
        PackageItem item{PackageItem::Kind::Image, picture.name, this, nullptr, nullptr};
        auto atlas = std::find_if(m_textures.begin(), m_textures.end(),
                                  [&](const auto& t) { return t.first == picture.texture; });
        // Without a loaded texture the item is still added, so its name resolves and objects are
        // built without a picture.
        if (atlas != m_textures.end() && atlas->second) {
            const auto& native = atlas->second->native();
            const engine::Rect rect = picture.rect.value_or(atlas->second->region());
            if (Fits(rect, *native)) {
                // Pictures share the atlas's native texture and differ only in their rectangle; no
                // pixels are copied.
                item.texture = std::make_shared<UITexture>(native, rect);
                item.texture->SetZeroPolicy(UITexture::ZeroPolicy::Keep);
                item.texture->SetDestroyMethod(UITexture::DestroyMethod::None);  // the atlas owns the pixels
            } else {
                engine::EngineLog::Error("ui: " + m_assetPath + "_fui: image " + picture.name +
                                         " lies outside texture " + picture.texture);
            }
        }
        m_items.push_back(std::move(item));
    }
    // Items keep pointers into m_description.components, so that vector must not change once they
    // are made.
    for (const auto& component : m_description.components)
        m_items.push_back({PackageItem::Kind::Component, component.name, this, &component, nullptr});
}

// Pictures go before the atlases whose pixels they use. The entries stay in both lists, so the
// pointers remain set but lead to disposed textures.
void Package::DisposeTextures() {
    for (auto& item : m_items)
        if (item.texture) item.texture->Dispose();
    for (auto& [name, texture] : m_textures)
        if (texture) texture->Dispose();
}

}  // namespace ui
