#pragma once
// Compares a build with the previous build's output (`build --previous DIR`). A client takes a downloaded
// bundle whose file has the size the manifest records as current, so a bundle whose content changed but
// whose size did not would never be fetched again by the clients that have the old one.
#include <string>
#include <vector>

namespace pack {

// Adds one warning per bundle of the manifest file `current` whose CRC differs from the bundle of the same
// name in `previousOutput`/Bundles/`platform`/`manifest` while its size is the same. False with `error`
// when the previous manifest cannot be read.
bool CompareWithPrevious(const std::string& current, const std::string& previousOutput,
                         const std::string& platform, const std::string& manifest,
                         std::vector<std::string>& warnings, std::string& error);

}  // namespace pack
