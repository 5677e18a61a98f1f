#pragma once
// Fetches the server's manifests (version file first, the manifest only when its staged copy differs).
// Nothing is activated until the owner calls Override(), normally once the downloads it decided on are
// complete. The fetched files stay referenced until Dispose(), which the owner calls exactly once when
// it no longer needs the operation (also when it abandons it). Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "assets/manifest.h"
#include "assets/manifest_file.h"
#include "assets/operation.h"

namespace Strata {

class UpdateVersions : public Operation {
  public:
    std::vector<std::shared_ptr<ManifestFile>> assets;  // the fetched files
    std::vector<std::string> manifests;                 // requested names; "{name}_{crc}" is allowed

    // The fetched files' versions in order, 0 for a file without version file, joined by ".".
    std::string version() const;
    // True when any fetched file is newer than the active manifest of its name (or has none).
    bool changed() const;
    // The manifests fetched successfully, active or not.
    std::vector<std::shared_ptr<Manifest>> FetchedManifests() const;

    // Activates every fetched manifest (each copies its files into the download data folder first).
    // Returns the errors of the copies, empty on success. Nothing in offline mode.
    std::string Override();
    void Dispose();

    void Start() override;
    void Update() override;
    std::string_view typeName() const override { return "UpdateVersions"; }
};

}  // namespace Strata
