/*
 * Pairs an engine texture with a region and a use count. Release leads to Dispose at zero when the
 * policy says so, and Dispose works once, whichever way it is reached.
 */
#include "ui/ui_texture.h"

namespace ui {

namespace {
engine::Rect WholeOf(const engine::Texture* native) {
    if (!native) return {};
    return {0, 0, static_cast<float>(native->width()), static_cast<float>(native->height())};
}
}  // namespace

// `native` is copied, not moved, because the order in which the two arguments are evaluated is
// unspecified.
UITexture::UITexture(std::shared_ptr<engine::Texture> native) : UITexture(native, WholeOf(native.get())) {}

UITexture::UITexture(std::shared_ptr<engine::Texture> native, engine::Rect region)
    : m_native(std::move(native)), m_region(region) {}

void UITexture::Release() {
    if (m_refCount == 0) return;
    --m_refCount;
    if (m_refCount == 0 && m_zeroPolicy == ZeroPolicy::Dispose) Dispose();
}

void UITexture::Dispose() {
    if (m_disposed) return;
    m_disposed = true;
    if (m_native && m_destroyMethod == DestroyMethod::Destroy) m_native->Unload();
    m_native.reset();
}

}  // namespace ui
