#pragma once
// A file that a manifest lists as a bundle but that is used as a plain file (a video, a data blob): it is
// copied or downloaded into the download data folder unless a copy with the recorded size and CRC-32 is
// there already, and shared by name through `Cache`.
//
// `savePath` is the file on the device once the load succeeded; `bytes` holds its content only when this
// load fetched it (an intact copy on the device is not read).
//
// Reference counts (main thread only): LoadAsync takes one reference for the caller, who releases it
// once; a failed file gives its reference back itself. At zero it waits on the idle list and is dropped
// from `Cache` and unloaded in a later frame unless taken again meanwhile.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/loadable.h"
#include "assets/manifest_records.h"
#include "engine/web_request.h"

namespace Strata {

class RawFile : public Loadable {
  public:
    using Callback = std::function<void(RawFile&)>;

    std::vector<Callback> completed;  // called once when the load completes, then dropped
    BundleInfo info;                  // the file's record
    std::string name;                 // the requested asset name
    std::unique_ptr<engine::WebRequest> request;
    std::string savePath;
    std::string bytes;

    static std::shared_ptr<RawFile> LoadAsync(const std::string& filename, Callback completed = {});

    static const std::unordered_map<std::string, std::shared_ptr<RawFile>>& Cache();
    // Idle step: drops and unloads the idle files that are done and still unused, within the time slice.
    static void UpdateRawFiles();
    // Forgets the cache and the idle list without unloading (tests).
    static void ClearRawFiles();

    std::string_view typeName() const override { return "RawFile"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;
    void OnUnload() override;
    void OnComplete() override;
    void OnUnused() override;

  private:
    void UpdateCheckVersion();
    void UpdateLoading();
};

}  // namespace Strata
