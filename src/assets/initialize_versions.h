#pragma once
// Loads the built-in manifests named by PlayerSettings and activates each one that loaded; a manifest
// that failed is reported ("Failed to load {location} with {error}", one line each) while the others are
// still activated. Releases every file it loaded. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "assets/manifest_file.h"
#include "assets/operation.h"

namespace Strata {

class InitializeVersions : public Operation {
  public:
    std::vector<std::shared_ptr<ManifestFile>> assets;  // the files in flight
    std::vector<std::string> errors;
    std::vector<std::string> manifests;  // names to load

    void Start() override;
    void Update() override;
    std::string_view typeName() const override { return "InitializeVersions"; }
};

}  // namespace Strata
