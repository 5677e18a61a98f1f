/*
 * Keeps the texture's reference count in step with what the image shows; SetTexture makes every
 * change, also the one on disposal.
 */
#include "ui/image.h"

#include <algorithm>

#include "ui/tree_dump.h"

namespace ui {

Image::~Image() {
    // After OnDispose the pointer is null, so the reference is not released twice.
    if (m_texture) m_texture->Release();
}

void Image::SetTexture(std::shared_ptr<UITexture> texture) {
    if (texture == m_texture) return;
    if (texture) texture->AddRef();
    if (m_texture) m_texture->Release();
    m_texture = std::move(texture);
}

void Image::SetFillAmount(float amount) {
    m_fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

std::string Image::Describe() const {
    std::string out = m_source.empty() ? std::string() : "src=" + Quoted(m_source);
    if (!m_texture || m_texture->disposed()) out += out.empty() ? "no texture" : " no texture";
    return out;
}

}  // namespace ui
