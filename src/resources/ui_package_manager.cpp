#include "resources/ui_package_manager.h"

#include "resources/ui_asset_source.h"
#include "ui/font_manager.h"
#include "ui/ui_root.h"

namespace host {

void ExUIPackage::InitUiToolkit() {
    ReloadFguiFont();
    ui::UIRoot::Instance().SetModalLayerColor({0, 0, 0, 0.5f});
    ui::ObjectFactory::SetLoaderCreator(m_loaderType);
}

void ExUIPackage::ReloadFguiFont() {
    ui::FontManager::Clear();
    ui::FontManager::SetDefaultFont(kDefaultFont);
    ui::FontManager::RegisterFont(ui::FontManager::GetFont(kDefaultFont), kFontAlias);
}

void ExUIPackage::SetLoaderType(ui::ObjectFactory::LoaderCreator creator) {
    m_loaderType = std::move(creator);
}

std::shared_ptr<ui::Package> ExUIPackage::AddPackage(const std::string& assetPath) {
    auto package = ui::Package::AddPackage(assetPath, LoadUiAsset);
    if (package) m_loadersById[package->id()] = true;
    return package;
}

bool ExUIPackage::RemovePackage(const std::string& pkgName) {
    auto package = ui::Package::GetByName(pkgName);
    if (!package) return false;
    m_loadersById.erase(package->id());
    return ui::Package::RemovePackage(pkgName);
}

void ExUIPackage::ClearAllData() {
    Clearloaders();
}

}  // namespace host
