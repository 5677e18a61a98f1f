#pragma once
// Makes UI objects: by type name, and whole components from package descriptions. Also the loader type
// extension point: the host registers the loader class that every loader is made as.
#include <functional>
#include <memory>
#include <string_view>

#include "ui/package_description.h"

namespace ui {

class Loader;
class Package;
class UIComponent;
class UIObject;

class ObjectFactory {
  public:
    using LoaderCreator = std::function<std::shared_ptr<Loader>()>;

    // Every loader made from now on (by packages and by NewLoader) comes from `creator`; null goes back
    // to the plain loader.
    static void SetLoaderCreator(LoaderCreator creator);
    static std::shared_ptr<Loader> NewLoader();
    // A new object of a description type ("text", "image", "loader", "graph", "component", "button",
    // "progressBar", "loader3D"); null for another name.
    static std::shared_ptr<UIObject> NewObject(std::string_view type);

    // Builds a component of `package` with everything in it. Faults inside (a missing `src`, a component
    // that includes itself) are logged and leave that part empty.
    static std::shared_ptr<UIComponent> Build(const Package& package, const ObjectDescription& component);
};

}  // namespace ui
