#pragma once
// UI packages: the components and pictures that UI objects are made from.
//
// A package is added from its asset path: the description asset (the asset path followed by "_fui",
// docs/ui-package-format.md) and then its textures (the asset path + "_" + the texture's file name) are
// read through a load function that the caller hands in (the asset system), and the textures are
// decoded. The package owns its textures and disposes them when it is removed; objects made from it
// before then keep their place but show no picture. Packages are found by name and by id; adding a
// package that is already added (same asset path, name or id) returns the one there.
//
// Items are addressed as "ui://" + package name or id + "/" + item name. Dependencies are listed by the
// description; adding a package does not add them (the host decides), but objects reach items of other
// added packages through such addresses. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/package_description.h"
#include "ui/ui_texture.h"

namespace ui {

class Package;
class UIComponent;

// What a load function gives back: the bytes, or a non-empty error text.
struct LoadedAsset {
    std::string bytes;
    std::string error;
};
using LoadFunction = std::function<LoadedAsset(const std::string& assetPath)>;

struct PackageItem {
    enum class Kind { Image, Component };
    Kind kind;
    std::string name;
    Package* owner;
    const ObjectDescription* component = nullptr;  // Kind::Component
    std::shared_ptr<UITexture> texture;            // Kind::Image; null when its texture did not load
};

class Package {
  public:
    // Adds the package at `assetPath`; null with the error logged (and put in `error`) when the
    // description cannot be loaded or read. A texture that does not load is logged and left empty.
    static std::shared_ptr<Package> AddPackage(const std::string& assetPath, const LoadFunction& load,
                                               std::string* error = nullptr);
    // Removes the package of that name or id; false when none is added.
    static bool RemovePackage(const std::string& nameOrId);
    static void RemoveAllPackages();
    static std::shared_ptr<Package> GetByName(std::string_view name);
    static std::shared_ptr<Package> GetById(std::string_view id);
    static const std::vector<std::shared_ptr<Package>>& packages();

    // "ui://" + package + "/" + item.
    static std::string URL(std::string_view package, std::string_view item);
    // The item at "ui://package/item" (package by name or id), or null.
    static const PackageItem* GetItemByURL(std::string_view url);
    // A new object of the component; null with an error logged when there is no such component.
    static std::shared_ptr<UIComponent> CreateObject(std::string_view packageName,
                                                     std::string_view componentName);
    static std::shared_ptr<UIComponent> CreateObjectFromURL(std::string_view url);

    Package(std::string assetPath, PackageDescription description);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    const std::string& name() const { return m_description.name; }
    const std::string& id() const { return m_description.id; }
    const std::string& assetPath() const { return m_assetPath; }
    const std::vector<DependencyDescription>& dependencies() const { return m_description.dependencies; }
    // The package's textures by texture name (null where one did not load).
    const std::vector<std::pair<std::string, std::shared_ptr<UITexture>>>& textures() const {
        return m_textures;
    }
    const std::vector<PackageItem>& items() const { return m_items; }
    const PackageItem* GetItem(std::string_view name) const;
    std::shared_ptr<UIComponent> CreateObject(std::string_view componentName) const;

  private:
    void LoadTextures(const LoadFunction& load);
    void MakeItems();
    void DisposeTextures();

    std::string m_assetPath;
    PackageDescription m_description;
    std::vector<std::pair<std::string, std::shared_ptr<UITexture>>> m_textures;
    std::vector<PackageItem> m_items;
};

}  // namespace ui
