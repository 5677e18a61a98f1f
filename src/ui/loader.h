#pragma once
// A loader: shows what its url names. "ui://package/item" addresses load from the added packages (a
// picture as a texture, a component as its content); any other address is external, and what it becomes
// is decided by the loader type the host registers (ObjectFactory::SetLoaderCreator), which derives from
// this class and overrides the extension points below.
//
// Extension contract:
//   - LoadExternal() is called for an external url; it ends with OnExternalLoadSuccess(texture) (now or
//     in a later frame) or OnExternalLoadFailed(). The plain loader knows no external addresses and fails.
//   - FreeExternal(texture) is called once for every texture given to OnExternalLoadSuccess when the
//     loader lets it go (new url, Dispose). Reference counts on external textures are the extension's:
//     the loader itself neither adds nor releases one for them.
//   - LoadFromPackage(url) loads a "ui://" address; an override may pick another item and call the base.
// Package pictures are counted by the loader itself (one reference while shown).
// A loader should end through Dispose (a component's Dispose does that), so FreeExternal reaches the
// extension while it is still whole.
#include <memory>
#include <string>

#include "ui/ui_component.h"
#include "ui/ui_texture.h"

namespace ui {

class Loader : public UIComponent {
  public:
    ~Loader() override;
    const char* typeName() const override { return "Loader"; }
    std::string Describe() const override;

    const std::string& url() const { return m_url; }
    // Loads the new address; the same address again does nothing.
    void SetUrl(std::string url);
    // The texture shown, from a package or external; null when none.
    const std::shared_ptr<UITexture>& texture() const { return m_texture; }
    // The component shown when the url names a package component.
    UIComponent* component() const;
    bool loadFailed() const { return m_failed; }

  protected:
    virtual void LoadExternal();
    virtual void FreeExternal(UITexture& texture);
    virtual void LoadFromPackage(const std::string& url);

    void OnExternalLoadSuccess(std::shared_ptr<UITexture> texture);
    void OnExternalLoadFailed();
    // Changes the stored url without loading (an extension that rewrites its address).
    void ReplaceUrl(std::string url) { m_url = std::move(url); }

    void OnDispose() override;

  private:
    void ClearContent();

    std::string m_url;
    std::shared_ptr<UITexture> m_texture;
    bool m_external = false;
    bool m_failed = false;
};

}  // namespace ui
