#pragma once
// ExLoader: the loader type the UI toolkit makes every loader as once the start-up sequence has
// registered it (ExUIPackage::SetLoaderType, then InitUiToolkit). External addresses it knows:
//   - local pictures: "LocalRes/Loading.png" drops "LocalRes/" and shows the file "Loading.png" of the
//     streaming-assets folder (on disk or inside the installed package); a missing or undecodable file
//     leaves an empty texture on the loader.
// Textures of the UI texture manager ("tex://") and web pictures ("http://", "https://") are not
// supported yet: such an address is logged as an error and the load fails.
//
// Reference counts: each texture shown gets one reference; FreeExternal gives it back. Local pictures
// are never disposed by the toolkit (they go when the last holder lets them go). Main thread only.
#include <memory>
#include <string>

#include "engine/bundle_objects.h"
#include "ui/loader.h"

namespace host {

class ExLoader : public ui::Loader {
  public:
    static inline const std::string URL_PREFIX = "tex://";
    static inline const std::string URL_HTTPS = "https://";
    static inline const std::string URL_HTTP = "http://";
    static inline const std::string kLocalRes = "LocalRes/";

    // Reads the file at `path` and decodes it as an image; null on any error.
    static std::shared_ptr<engine::Texture> GetNativeFile(const std::string& path);

  protected:
    void LoadExternal() override;
    void FreeExternal(ui::UITexture& texture) override;

  private:
    void LoadLocal(std::string name);
};

}  // namespace host
