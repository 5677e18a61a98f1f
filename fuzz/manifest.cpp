// The manifest reader on any text: it refuses what it cannot read, and what it reads can be walked.
#include "assets/manifest.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = fuzz::FreshScratch() / "fuzz";
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    Strata::Manifest manifest;
    if (!manifest.Load(path.string()).empty()) return 0;
    for (const Strata::BundleInfo& bundle : manifest.bundles()) {
        manifest.GetBundle(bundle.name);
        manifest.GetDependencies(bundle);
    }
    for (const std::string& asset : manifest.allAssetPaths()) manifest.GetAsset(asset);
    manifest.GetBundlesWithGroups({});
    return 0;
}
