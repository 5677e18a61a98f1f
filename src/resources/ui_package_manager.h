#pragma once
// ExUIPackage: the UI toolkit's global defaults (fonts, modal layer colour, loader type) and the adding
// and removing of UI packages through the UI asset source, with the records of what it added.
//
// Packages are added by asset path (the toolkit reads "<asset path>_fui" and the package's textures
// through the source) and removed by name. Adding a package that is already added returns the one there,
// so a package added twice is removed by one RemovePackage. The loader type is handed in by the layer
// that owns it (the start-up services' ExLoader), since it sits above this library. Class-wide state;
// main thread only.
#include <map>
#include <memory>
#include <string>

#include "ui/object_factory.h"
#include "ui/package.h"

namespace host {

class ExUIPackage {
  public:
    static inline const std::string kDefaultFont = "MSYHBD";
    static inline const std::string kFontAlias = "H LT 57 c";

    // Reloads the fonts, sets the modal layer colour to black at alpha 0.5 and makes the loader type
    // the one every loader of the toolkit is made as.
    static void InitUiToolkit();
    // Clears the font registry, makes "MSYHBD" the default font and registers it also as "H LT 57 c".
    static void ReloadFguiFont();
    // The loader type InitUiToolkit registers (kept across ClearAllData); null: the toolkit's own.
    static void SetLoaderType(ui::ObjectFactory::LoaderCreator creator);

    // Adds the package at `assetPath`; null when its description cannot be loaded (the toolkit logs it).
    static std::shared_ptr<ui::Package> AddPackage(const std::string& assetPath);
    // Removes the package of that name from the toolkit; false when none is added.
    static bool RemovePackage(const std::string& pkgName);

    // Forgets the records; packages already added to the toolkit stay there.
    static void ClearAllData();
    static void Clearloaders() { m_loadersById.clear(); }
    // Ids of the packages added through AddPackage and not removed or forgotten since.
    static const std::map<std::string, bool>& loadersById() { return m_loadersById; }

  private:
    static inline ui::ObjectFactory::LoaderCreator m_loaderType;
    static inline std::map<std::string, bool> m_loadersById;
};

}  // namespace host
