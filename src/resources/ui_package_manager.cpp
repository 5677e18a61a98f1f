#include "resources/ui_package_manager.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/engine_log.h"
#include "resources/ui_asset_source.h"
#include "ui/font_manager.h"
#include "ui/timers.h"
#include "ui/ui_root.h"

namespace host {

namespace {

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A member that is absent keeps its default, as the engine's field-by-name reader does; a member of
// another type makes the entry unreadable.
bool ReadString(const nlohmann::json& entry, const char* key, std::string& out) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool ReadEntry(const nlohmann::json& entry, ExPackageDataItem& item) {
    if (!entry.is_object()) return false;
    if (!ReadString(entry, "pkgId", item.pkgId) || !ReadString(entry, "pkgName", item.pkgName) ||
        !ReadString(entry, "publishName", item.publishName))
        return false;
    if (const auto relations = entry.find("relations"); relations != entry.end() && !relations->is_null()) {
        if (!relations->is_array()) return false;
        for (const auto& id : *relations) {
            if (!id.is_string()) return false;
            item.relations.push_back(id.get<std::string>());
        }
    }
    if (const auto count = entry.find("refCount"); count != entry.end() && !count->is_null()) {
        // JSON reads whole numbers from 0 up as unsigned; a count is never negative.
        if (!count->is_number_unsigned() || count->get<uint64_t>() > INT32_MAX) return false;
        item.refCount = static_cast<int32_t>(count->get<uint64_t>());
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------------------------------ catalogue

void ExUIPackage::LazyInitData() {
    if (!m_idsByName.empty()) return;
    const ui::LoadedAsset asset = LoadUiAsset(kCatalogue);
    if (!asset.error.empty() || asset.bytes.empty()) {
        engine::EngineLog::Error("FguiPackageData == null");
        return;
    }
    if (ReadCatalogue(asset.bytes)) InitUiToolkit();
}

// Entries are taken in file order; the first bad or repeated one ends the reading, keeping those before.
bool ExUIPackage::ReadCatalogue(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    const auto target = json.is_object() ? json.find("target") : json.end();
    if (target == json.end() || !target->is_array()) {
        engine::EngineLog::Error("FguiPackageData: " + kCatalogue + " holds no \"target\" list");
        return false;
    }
    for (size_t i = 0; i < target->size(); ++i) {
        auto item = std::make_shared<ExPackageDataItem>();
        if (!ReadEntry((*target)[i], *item)) {
            engine::EngineLog::Error("FguiPackageData: entry " + std::to_string(i) +
                                     " is not a package entry");
            return false;
        }
        if (m_idsByName.contains(item->pkgName) || m_datasById.contains(item->pkgId)) {
            engine::EngineLog::Error("FguiPackageData: package " + item->pkgName + " (" + item->pkgId +
                                     ") is listed twice");
            return false;
        }
        m_idsByName.emplace(item->pkgName, item->pkgId);
        m_datasById.emplace(item->pkgId, item);
        m_datasInOrder.push_back(std::move(item));
    }
    return true;
}

void ExUIPackage::ClearDatas() {
    m_datasById.clear();
    m_datasInOrder.clear();
}

void ExUIPackage::ClearAllData() {
    StopCheckUnused();
    ClearIds();
    ClearDatas();
    Clearloaders();
}

const ExPackageDataItem* ExUIPackage::GetData(const std::string& pkgId) {
    return FindData(pkgId).get();
}

std::shared_ptr<ExPackageDataItem> ExUIPackage::FindData(const std::string& pkgId) {
    const auto it = m_datasById.find(pkgId);
    return it == m_datasById.end() ? nullptr : it->second;
}

// ------------------------------------------------------------------------------------- defaults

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

// ----------------------------------------------------------------------------- load and unload

void ExUIPackage::SearchAllRelations(const std::string& id) {
    if (Contains(m_needIds, id)) return;
    const auto data = FindData(id);
    if (!data) return;
    m_needIds.push_back(id);
    for (const std::string& relation : data->relations) SearchAllRelations(relation);
}

bool ExUIPackage::CollectClosure(const std::string& pkgName) {
    LazyInitData();
    const auto id = m_idsByName.find(pkgName);
    if (id == m_idsByName.end()) return false;
    m_needIds.clear();
    SearchAllRelations(id->second);
    return true;
}

void ExUIPackage::LoadPackage(const std::string& pkgName) {
    if (!CollectClosure(pkgName)) return;
    for (const std::string& id : std::vector<std::string>(m_needIds)) AddPackage(*FindData(id));
}

void ExUIPackage::UnloadPackage(const std::string& pkgName, bool isImmediatelyRemove) {
    if (!CollectClosure(pkgName)) return;
    for (const std::string& id : std::vector<std::string>(m_needIds))
        RemovePackage(*FindData(id), isImmediatelyRemove);
    if (!isImmediatelyRemove) StartCheckUnused();
}

// A package whose description does not load is not recorded, so a later load reads it again.
void ExUIPackage::AddPackage(ExPackageDataItem& data) {
    if (IsLoaded(data.pkgId)) {
        ++data.refCount;
        return;
    }
    const std::string assetPath = kPackageFolder + data.publishName + "/" + data.publishName;
    if (!ui::Package::AddPackage(assetPath, LoadUiAsset)) return;
    data.refCount = 1;
    m_loadersById.push_back(data.pkgId);
}

void ExUIPackage::RemovePackage(ExPackageDataItem& data, bool isImmediatelyRemove) {
    if (!IsLoaded(data.pkgId)) return;
    if (data.refCount > 0) --data.refCount;
    if (!isImmediatelyRemove) return;
    ui::Package::RemovePackage(data.pkgId);
    DropLoader(data.pkgId);
}

bool ExUIPackage::IsLoaded(const std::string& pkgId) {
    return Contains(m_loadersById, pkgId);
}

void ExUIPackage::DropLoader(const std::string& pkgId) {
    std::erase(m_loadersById, pkgId);
}

// -------------------------------------------------------------------------------- periodic check

void ExUIPackage::StartCheckUnused() {
    // Adding under the same key replaces a running check.
    ui::Timers::Instance().Add(kCheckInterval, 0, &m_checkTimer, &ExUIPackage::OnCheckUnusedEvent);
}

void ExUIPackage::StopCheckUnused() {
    ui::Timers::Instance().Remove(&m_checkTimer);
}

bool ExUIPackage::isCheckingUnused() {
    return ui::Timers::Instance().Exists(&m_checkTimer);
}

void ExUIPackage::OnCheckUnusedEvent() {
    std::vector<std::string> unused;
    for (const std::string& id : m_loadersById)
        if (const auto data = FindData(id); data && data->refCount == 0) unused.push_back(id);
    if (unused.empty()) {
        StopCheckUnused();
        return;
    }
    for (const std::string& id : unused) {
        ui::Package::RemovePackage(id);
        DropLoader(id);
    }
}

// -------------------------------------------------------------------------------------- queries

std::string ExUIPackage::CreateExtensionUrl(const std::string& pkgName, const std::string& itemName) {
    return "ui://" + pkgName + "/" + itemName;
}

void ExUIPackage::LogLoadedPackage() {
    for (const auto& data : m_datasInOrder)
        if (data->refCount > 0)
            engine::EngineLog::Log("包 " + data->pkgName + " 正在被引用。个数 " +
                                   std::to_string(data->refCount));
}

// ---------------------------------------------------------------------------- start-up's packages

std::shared_ptr<ui::Package> ExUIPackage::AddPackage(const std::string& assetPath) {
    return ui::Package::AddPackage(assetPath, LoadUiAsset);
}

bool ExUIPackage::RemovePackage(const std::string& pkgName) {
    const auto package = ui::Package::GetByName(pkgName);
    if (!package) return false;
    DropLoader(package->id());
    return ui::Package::RemovePackage(pkgName);
}

}  // namespace host
