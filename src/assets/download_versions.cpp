#include "assets/download_versions.h"

namespace Strata {

void DownloadVersions::Start() {
    Operation::Start();
    totalSize = 0;
    for (const auto& info : groups) totalSize += info.size;
    FetchFirst();
}

void DownloadVersions::FetchFirst() {
    if (groups.empty()) {
        download.reset();
        return Finish();
    }
    download = Download::DownloadAsync(groups.front());
}

void DownloadVersions::Update() {
    if (download && download->isDone()) {
        if (download->status() == DownloadStatus::Failed) return Finish(download->error());
        groups.erase(groups.begin());
        lastDownloadedBytes += download->downloadedBytes();
        FetchFirst();
    }
    downloadedBytes = lastDownloadedBytes + (download ? download->downloadedBytes() : 0);
    if (!isDone() && totalSize)
        progress = static_cast<float>(static_cast<double>(downloadedBytes) / totalSize);
    if (updated) updated(*this);
}

}  // namespace Strata
