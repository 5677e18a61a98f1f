/*
 * Loads and unloads UI packages by name together with everything they depend on, using reference
 * counts kept on the catalogue entries. A load or unload first makes sure the catalogue is read,
 * resolves the name to an id, collects the dependency closure in m_needIds and then applies the
 * change to each id in it. m_loadersById records which packages were added this way. A deferred
 * unload only lowers counts; a timer check later removes the recorded packages that stand at 0.
 * The state is static and shared by all callers.
 */
#include "resources/ui_package_manager.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/engine_log.h"
#include "resources/serialization.h"
#include "resources/ui_asset_source.h"
#include "ui/font_manager.h"
#include "ui/timers.h"
#include "ui/ui_root.h"

namespace host {

namespace {

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// A member that is absent or null keeps its default; a member of another type makes the entry
// unreadable.
void from_json(const nlohmann::json& entry, ExPackageDataItem& item) {
    if (!entry.is_object()) throw std::invalid_argument("not a package entry");
    LuaFramework::detail::ReadMember(entry, "pkgId", item.pkgId);
    LuaFramework::detail::ReadMember(entry, "pkgName", item.pkgName);
    LuaFramework::detail::ReadMember(entry, "publishName", item.publishName);
    LuaFramework::detail::ReadMember(entry, "relations", item.relations);
    // The count is checked by hand because a plain conversion would silently accept a negative or
    // fractional number. Here -1, 2.5 and 2147483648 throw, while 2147483647 is accepted.
    if (const auto count = entry.find("refCount"); count != entry.end() && !count->is_null()) {
        // JSON reads whole numbers from 0 up as unsigned; a count is never negative.
        if (!count->is_number_unsigned() || count->get<uint64_t>() > INT32_MAX)
            throw std::invalid_argument("refCount is not a count");
        item.refCount = static_cast<int32_t>(count->get<uint64_t>());
    }
}

// ------------------------------------------------------------------------------------ catalogue

void ExUIPackage::LazyInitData() {
    // The name index doubles as the "already read" flag, so a read that recorded no entry is tried
    // again by the next call.
    if (!m_idsByName.empty()) return;
    const ui::LoadedAsset asset = LoadUiAsset(kCatalogue);
    if (!asset.error.empty() || asset.bytes.empty()) {
        engine::EngineLog::Error("FguiPackageData == null");
        return;
    }
    if (ReadCatalogue(asset.bytes)) InitUiToolkit();
}

// The catalogue is read through the list wrapper; a repeated name or id ends the reading, keeping the
// entries before it.
bool ExUIPackage::ReadCatalogue(const std::string& text) {
    LuaFramework::Serialization<ExPackageDataItem> catalogue;
    // The list is converted as a whole, so one entry with a member of the wrong type rejects the
    // catalogue before anything is recorded.
    if (const std::string error = LuaFramework::ReadJson(text, catalogue); !error.empty()) {
        engine::EngineLog::Error("FguiPackageData: " + kCatalogue + " is not a package list: " + error);
        return false;
    }
    for (const ExPackageDataItem& entry : catalogue.ToList()) {
        if (m_idsByName.contains(entry.pkgName) || m_datasById.contains(entry.pkgId)) {
            engine::EngineLog::Error("FguiPackageData: package " + entry.pkgName + " (" + entry.pkgId +
                                     ") is listed twice");
            return false;
        }
        // Both containers share this one object, so a count changed through the id map is also
        // seen when walking in catalogue order.
        auto item = std::make_shared<ExPackageDataItem>(entry);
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
    // Emptying the name index is what makes the next LazyInitData read the catalogue again.
    ClearIds();
    ClearDatas();
    Clearloaders();
}

const ExPackageDataItem* ExUIPackage::GetData(const std::string& pkgId) {
    // The pointer is borrowed from the shared entry, so it must not be kept across ClearDatas.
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
    // Clearing has to come first, or it would discard the alias registered below.
    ui::FontManager::Clear();
    ui::FontManager::SetDefaultFont(kDefaultFont);
    ui::FontManager::RegisterFont(ui::FontManager::GetFont(kDefaultFont), kFontAlias);
}

void ExUIPackage::SetLoaderType(ui::ObjectFactory::LoaderCreator creator) {
    m_loaderType = std::move(creator);
}

// ----------------------------------------------------------------------------- load and unload

void ExUIPackage::SearchAllRelations(const std::string& id) {
    // This test also ends cycles: when A relates to B and B back to A, the second visit to A
    // returns at once and m_needIds holds A, B.
    if (Contains(m_needIds, id)) return;
    const auto data = FindData(id);
    // Ids without an entry are never pushed, which is why the callers can dereference FindData for
    // each collected id.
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
    // Works on a copy because m_needIds is shared: a nested load or unload during the loop would
    // clear it.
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
    // If X depends on Y, loading X and then Y leaves X at 1 and Y at 2. A deferred unload of X
    // gives 0 and 1, so only X is due for removal.
    if (IsLoaded(data.pkgId)) {
        ++data.refCount;
        return;
    }
    const std::string assetPath = kPackageFolder + data.publishName + "/" + data.publishName;
    if (!ui::Package::AddPackage(assetPath, LoadUiAsset)) return;
    // Assigned, not incremented, so a count read from the catalogue or left from earlier use does
    // not carry over.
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
    // Ids are gathered first because DropLoader erases from m_loadersById, which would invalidate
    // a loop running over it.
    std::vector<std::string> unused;
    for (const std::string& id : m_loadersById)
        if (const auto data = FindData(id); data && data->refCount == 0) unused.push_back(id);
    // The check ends only on a tick that finds nothing to remove, so a tick that removes packages
    // is followed by at least one more.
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
    // Drops the record in case LoadPackage had added the same package; otherwise IsLoaded would
    // still report it and a later load would only count.
    DropLoader(package->id());
    return ui::Package::RemovePackage(pkgName);
}

}  // namespace host
