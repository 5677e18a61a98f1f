#pragma once
// ExUIPackage: the UI packages of the game by name, with their dependencies and reference counts, and
// the UI toolkit's global defaults (fonts, modal layer colour, loader type).
//
// The catalogue "Assets/ResSource/FGUI/FguiPackageData.json" (read once, through the UI asset source)
// names each package, its published asset and the ids of the packages it depends on. LoadPackage adds a
// package and everything it depends on to the toolkit and counts one reference on each; UnloadPackage
// drops one reference on each and removes them at once, or leaves that to a check that runs every 5 s on
// the toolkit's timer service and removes the packages whose count reached 0.
//
// Start-up adds its own few packages by asset path (AddPackage / RemovePackage below); those stay outside
// the catalogue's reference counts. The loader type is handed in by the layer that owns it (the start-up
// services' ExLoader), since it sits above this library. Class-wide state; main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "ui/object_factory.h"
#include "ui/package.h"

namespace host {

// One package of the catalogue.
struct ExPackageDataItem {
    std::string pkgId;        // the package's id in the toolkit; the key of the bookkeeping
    std::string pkgName;      // the name the scripts ask for
    std::string publishName;  // asset path "Assets/ResSource/FGUI/" + publishName + "/" + publishName
    std::vector<std::string> relations;  // ids of the packages this one depends on
    int32_t refCount = 0;                // outstanding loads, its own and as a dependency
};
// Reads one catalogue entry (absent members keep their defaults); throws for a member of another type.
void from_json(const nlohmann::json& entry, ExPackageDataItem& item);

class ExUIPackage {
  public:
    static inline const std::string kDefaultFont = "MSYHBD";
    static inline const std::string kFontAlias = "H LT 57 c";
    static inline const std::string kCatalogue = "Assets/ResSource/FGUI/FguiPackageData.json";
    static inline const std::string kPackageFolder = "Assets/ResSource/FGUI/";
    static constexpr double kCheckInterval = 5;

    // Reads the catalogue unless it was read; then InitUiToolkit. A missing catalogue logs
    // "FguiPackageData == null" and is tried again by the next call.
    static void LazyInitData();
    // Reloads the fonts, sets the modal layer colour to black at alpha 0.5 and makes the loader type
    // the one every loader of the toolkit is made as.
    static void InitUiToolkit();
    // Clears the font registry, makes "MSYHBD" the default font and registers it also as "H LT 57 c".
    static void ReloadFguiFont();
    // The loader type InitUiToolkit registers (kept across ClearAllData); null: the toolkit's own.
    static void SetLoaderType(ui::ObjectFactory::LoaderCreator creator);

    // Adds the package and its dependencies (each once, the package first, then depth-first); +1 on the
    // count of each. One already added only counts. Unknown names and ids are ignored.
    static void LoadPackage(const std::string& pkgName);
    // -1 on the count of the package and each dependency that is added (never below 0). Immediately:
    // removes them from the toolkit whatever their counts; otherwise starts the periodic check.
    static void UnloadPackage(const std::string& pkgName, bool isImmediatelyRemove);
    static void StopCheckUnused();

    // StopCheckUnused and forgets the catalogue and the records; added packages stay in the toolkit.
    static void ClearAllData();
    static void ClearIds() { m_idsByName.clear(); }
    static void ClearDatas();
    static void Clearloaders() { m_loadersById.clear(); }

    // "ui://" + pkgName + "/" + itemName.
    static std::string CreateExtensionUrl(const std::string& pkgName, const std::string& itemName);
    // Logs "包 <name> 正在被引用。个数 <count>" for every package with references, in catalogue order.
    static void LogLoadedPackage();

    // Start-up's packages: adds the package at `assetPath` through the UI asset source; null when its
    // description cannot be loaded (the toolkit logs it). No reference is counted.
    static std::shared_ptr<ui::Package> AddPackage(const std::string& assetPath);
    // Removes the package of that name from the toolkit; false when none is added.
    static bool RemovePackage(const std::string& pkgName);

    // The catalogue entry of `pkgId`, or null.
    static const ExPackageDataItem* GetData(const std::string& pkgId);
    // Ids of the catalogue's packages that LoadPackage added to the toolkit, in the order added.
    static const std::vector<std::string>& loadersById() { return m_loadersById; }
    static bool isCheckingUnused();

  private:
    static bool ReadCatalogue(const std::string& text);
    static std::shared_ptr<ExPackageDataItem> FindData(const std::string& pkgId);
    static bool IsLoaded(const std::string& pkgId);
    static void DropLoader(const std::string& pkgId);
    // Fills m_needIds with the closure of the named package; false for an unknown name.
    static bool CollectClosure(const std::string& pkgName);

    static void SearchAllRelations(const std::string& id);
    static void AddPackage(ExPackageDataItem& data);
    static void RemovePackage(ExPackageDataItem& data, bool isImmediatelyRemove);
    static void StartCheckUnused();
    static void OnCheckUnusedEvent();

    static inline ui::ObjectFactory::LoaderCreator m_loaderType;
    static inline std::map<std::string, std::string> m_idsByName;
    static inline std::map<std::string, std::shared_ptr<ExPackageDataItem>> m_datasById;
    static inline std::vector<std::shared_ptr<ExPackageDataItem>> m_datasInOrder;  // catalogue order
    static inline std::vector<std::string> m_needIds;                              // in insertion order
    static inline std::vector<std::string> m_loadersById;                          // in insertion order
    static inline const char m_checkTimer = 0;  // the check's key in the timer service
};

}  // namespace host
