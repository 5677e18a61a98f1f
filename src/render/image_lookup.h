#pragma once
// The pictures that skeleton attachments name by asset path: a sprite (its texture and rectangle) or a
// whole texture, taken from the loaded asset bundles. A found object is remembered while it lives, so a
// frame asks the bundles only for names it has not met (or whose object went away); an entry a bundle
// failed to load is not asked for again. Main thread only.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/bundle_objects.h"
#include "engine/math.h"

namespace engine {
class AssetBundle;
}

namespace render {

class ImageLookup {
  public:
    struct Found {
        std::shared_ptr<engine::Texture> texture;  // null: no loaded bundle has a picture of that name
        engine::Rect region;                       // in pixels from the texture's top-left corner
    };
    Found Find(const std::string& name);

  private:
    static Found From(const std::shared_ptr<engine::AssetObject>& object);
    std::map<std::string, std::weak_ptr<engine::AssetObject>, std::less<>> m_found;
    std::set<std::pair<const engine::AssetBundle*, std::string>> m_refused;
};

}  // namespace render
