#pragma once
// Obtains a manifest shipped inside the application: fetches its version file and, unless the staged
// copy already has the version file's CRC, the manifest itself into the temporary folder "Builtin/".
// Override() activates the downloaded copy instead when that one is newer and intact. Main thread only.
#include <map>
#include <optional>
#include <string>

#include "assets/manifest_file.h"

namespace Strata {

class BuiltinManifestFile : public ManifestFile {
  public:
    // A fetch of one file of the application into the staging folder. Built-in content is read through
    // the engine's file layer, so it is found inside a packaged application as well.
    struct Request {
        std::string error;
        float progress = 0;
        bool isDone = false;
    };
    std::optional<Request> request;

    std::string Override() override;
    std::string_view typeName() const override { return "BuiltinManifestFile"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;

  private:
    void Fetch(const std::string& url, const std::string& savePath);
    void UpdateCheckVersion();
    void UpdateDownloading();
    bool SignedDownload(std::map<std::string, std::string>& digests) const;
};

}  // namespace Strata
