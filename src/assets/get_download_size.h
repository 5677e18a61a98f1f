#pragma once
// Works out which of the given bundles are missing on the device and how many bytes they take: each
// bundle that is neither built in nor downloaded with its recorded size becomes one DownloadInfo (one per
// save path), worked through inside the frame's time slice. A bundle whose name would leave the data
// folders is left out (and logged). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "assets/download_info.h"
#include "assets/manifest.h"
#include "assets/operation.h"

namespace Strata {

class GetDownloadSize : public Operation {
  public:
    std::vector<const BundleInfo*> bundles;          // to check, in order
    std::vector<std::shared_ptr<Manifest>> sources;  // the manifests that hold `bundles`, kept alive
    std::vector<DownloadInfo> result;
    std::int32_t index = 0;
    std::uint64_t totalSize = 0;

    std::int32_t count() const { return static_cast<std::int32_t>(bundles.size()); }
    // The name of the bundle at `index`; empty past the end.
    std::string current() const;

    void Start() override;
    void Update() override;
    std::string_view typeName() const override { return "GetDownloadSize"; }

  private:
    std::unordered_set<std::string> m_savePaths;
};

}  // namespace Strata
