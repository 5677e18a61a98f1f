#pragma once
// Downloads a list of files one after another (never in parallel) into the download data folder; the
// first failed file (after its retries) ends the operation with that download's error and the rest are
// not fetched. Main thread only; the transfers run on download workers.
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/download.h"
#include "assets/download_info.h"
#include "assets/operation.h"

namespace Strata {

class DownloadVersions : public Operation {
  public:
    std::vector<DownloadInfo> groups;                // still to fetch; the first is in flight
    Download::Ptr download;                          // the transfer in flight
    std::uint64_t lastDownloadedBytes = 0;           // bytes of the finished files
    std::function<void(DownloadVersions&)> updated;  // called every frame while processing
    std::uint64_t totalSize = 0;
    std::uint64_t downloadedBytes = 0;

    void Start() override;
    void Update() override;
    std::string_view typeName() const override { return "DownloadVersions"; }

  private:
    void FetchFirst();
};

}  // namespace Strata
