/*
 * Resolves a picture name to a texture and a pixel region. Find tries the remembered object first,
 * then goes through the loaded bundles in order, and From turns the object into a region; a name
 * that no bundle can supply gives an empty Found.
 */
#include "render/image_lookup.h"

#include "engine/asset_bundle.h"

namespace render {

ImageLookup::Found ImageLookup::From(const std::shared_ptr<engine::AssetObject>& object) {
    if (const auto sprite = std::dynamic_pointer_cast<engine::Sprite>(object))
        return {sprite->texture(), sprite->rect()};
    if (auto texture = std::dynamic_pointer_cast<engine::Texture>(object)) {
        const engine::Rect whole{0, 0, static_cast<float>(texture->width()),
                                 static_cast<float>(texture->height())};
        return {std::move(texture), whole};
    }
    return {};
}

ImageLookup::Found ImageLookup::Find(const std::string& name) {
    if (auto it = m_found.find(name); it != m_found.end()) {
        // Only weak references are kept, so the lock can fail; such an entry, or one whose object
        // is no longer loaded, is dropped and searched for anew.
        if (const auto object = it->second.lock(); object && object->isLoaded()) return From(object);
        m_found.erase(it);
    }
    for (const auto& bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
        if (!bundle->Contains(name)) continue;
        for (const engine::BundleEntry& entry : bundle->entries()) {
            if (entry.name != name) continue;
            // The breaks here give up on this bundle only; a later one may still supply the name.
            if (entry.type != engine::AssetType::Sprite && entry.type != engine::AssetType::Texture) break;
            if (m_refused.contains({bundle.get(), name})) break;
            const auto object = bundle->LoadAsset(name, entry.type);  // a failure is logged, once
            if (!object) {
                m_refused.insert({bundle.get(), name});
                break;
            }
            m_found[name] = object;
            return From(object);
        }
    }
    return {};
}

}  // namespace render
