#pragma once
// A UI texture: a rectangle of an engine texture, shared by every image or loader that shows it.
//
// Reference counts. Whoever starts showing a texture calls AddRef once; whoever stops showing it calls
// Release once (images and loaders of this library do so for the textures they are given; a loader type
// extension counts the external textures it shows itself). What happens at zero is the owner's choice:
//   - ZeroPolicy::Dispose (default): the Release that brings the count to zero disposes the texture.
//   - ZeroPolicy::Keep: the texture stays at count 0 until its owner disposes it (a periodic release pass,
//     or a package being removed).
// Dispose drops the engine texture as DestroyMethod says: Destroy unloads it for every holder (textures
// this library decoded itself), None only lets go of it (textures that an asset owns and frees).
// Main thread only.
#include <memory>
#include <string>

#include "engine/bundle_objects.h"
#include "engine/math.h"

namespace ui {

class UITexture {
  public:
    enum class ZeroPolicy { Dispose, Keep };
    enum class DestroyMethod { Destroy, None };

    // The whole texture, or `region` of it (pixels from the top-left corner).
    explicit UITexture(std::shared_ptr<engine::Texture> native);
    UITexture(std::shared_ptr<engine::Texture> native, engine::Rect region);

    const std::shared_ptr<engine::Texture>& native() const { return m_native; }
    const engine::Rect& region() const { return m_region; }
    float width() const { return m_region.width; }
    float height() const { return m_region.height; }

    int refCount() const { return m_refCount; }
    void AddRef() { ++m_refCount; }
    // Never goes below zero.
    void Release();

    ZeroPolicy zeroPolicy() const { return m_zeroPolicy; }
    void SetZeroPolicy(ZeroPolicy policy) { m_zeroPolicy = policy; }
    DestroyMethod destroyMethod() const { return m_destroyMethod; }
    void SetDestroyMethod(DestroyMethod method) { m_destroyMethod = method; }

    bool disposed() const { return m_disposed; }
    void Dispose();

  private:
    std::shared_ptr<engine::Texture> m_native;
    engine::Rect m_region;
    int m_refCount = 0;
    ZeroPolicy m_zeroPolicy = ZeroPolicy::Dispose;
    DestroyMethod m_destroyMethod = DestroyMethod::Destroy;
    bool m_disposed = false;
};

}  // namespace ui
