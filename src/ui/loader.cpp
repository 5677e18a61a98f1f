/*
 * Turns a url into either a texture or a child component. SetUrl clears the old content, stores
 * the address and picks the package or the external route. External results come back through the
 * OnExternalLoad methods, and m_external records who must let the texture go.
 */
#include "ui/loader.h"

#include "engine/engine_log.h"
#include "ui/package.h"
#include "ui/tree_dump.h"

namespace ui {

Loader::~Loader() {
    // Virtual calls no longer reach a derived class here, so only a package picture is released.
    if (m_texture && !m_external) m_texture->Release();
}

void Loader::SetUrl(std::string url) {
    // A failed address is not retried by setting it again; an empty url in between clears the
    // failure.
    if (url == m_url) return;
    ClearContent();
    m_url = std::move(url);
    if (m_url.empty()) return;
    if (m_url.starts_with("ui://"))
        LoadFromPackage(m_url);
    else
        LoadExternal();
}

UIComponent* Loader::component() const {
    return children().empty() ? nullptr : dynamic_cast<UIComponent*>(children().front().get());
}

void Loader::LoadExternal() {
    OnExternalLoadFailed();
}

void Loader::FreeExternal(UITexture&) {}

void Loader::LoadFromPackage(const std::string& url) {
    const PackageItem* item = Package::GetItemByURL(url);
    if (!item) {
        engine::EngineLog::Warning("ui: loader " + name() + ": nothing at " + url);
        m_failed = true;
        return;
    }
    if (item->kind == PackageItem::Kind::Image) {
        m_texture = item->texture;
        if (m_texture) m_texture->AddRef();
        return;
    }
    if (auto content = Package::CreateObjectFromURL(url)) {
        AddChild(std::move(content));
    } else {
        m_failed = true;
    }
}

void Loader::OnExternalLoadSuccess(std::shared_ptr<UITexture> texture) {
    if (isDisposed()) return;
    ClearContent();
    m_texture = std::move(texture);
    m_external = static_cast<bool>(m_texture);
}

void Loader::OnExternalLoadFailed() {
    ClearContent();
    m_failed = true;
}

void Loader::ClearContent() {
    m_failed = false;
    if (auto texture = std::move(m_texture)) {
        m_texture.reset();
        if (m_external)
            FreeExternal(*texture);
        else
            texture->Release();
    }
    // The loop below relies on Dispose taking the child out of the list, as it ends only when the
    // list is empty.
    m_external = false;
    while (!children().empty()) children().back()->Dispose();
}

void Loader::OnDispose() {
    ClearContent();
    UIComponent::OnDispose();
}

std::string Loader::Describe() const {
    std::string out = "url=" + Quoted(m_url);
    if (m_failed) out += " failed";
    return out;
}

}  // namespace ui
