#pragma once
// A bundle that is not on the device yet: downloaded from the update server into the download data
// folder (size and CRC checked by the download), then read from there. Once the file is there its
// location is recorded, so later loads read it as a LocalBundle. Main thread only; the transfer itself
// runs on a download worker and reports through the download frame step.
#include <memory>

#include "assets/bundle.h"
#include "assets/download.h"

namespace Strata {

class DownloadBundle : public Bundle {
  public:
    Download::Ptr download;                       // the transfer
    std::shared_ptr<engine::BundleLoad> request;  // the engine's load of the downloaded file

    // Blocks: drives the download frame step on the calling thread until the transfer ends, then reads
    // the file at once.
    std::string LoadImmediate() override;
    std::string_view typeName() const override { return "DownloadBundle"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;
    void DropRequests() override {
        request.reset();
        download.reset();
    }

  private:
    void OnDownloading(const Download& transfer);
    void OnDownloaded(const Download& transfer);
};

}  // namespace Strata
