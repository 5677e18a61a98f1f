/*
 * Fetches a bundle through the shared download batch, then has the engine open the saved file.
 * OnLoad requests the transfer and attaches its callbacks; OnDownloaded moves the status from
 * Downloading to Loading, and OnUpdate or LoadImmediate ends the load. Completion can reach
 * OnDownloaded both from the batch and from polling, so its status test makes a second arrival do
 * nothing.
 */
#include "assets/download_bundle.h"

#include <chrono>
#include <thread>

#include "assets/bundle_records.h"
#include "assets/versions.h"

namespace Strata {

void DownloadBundle::OnLoad() {
    // Weak, because this bundle holds the download and the download holds the callbacks: a strong
    // reference would form a cycle and keep both alive.
    const std::weak_ptr<DownloadBundle> self = std::static_pointer_cast<DownloadBundle>(shared_from_this());
    DownloadInfo request;
    request.url = pathOrURL;
    request.savePath = Versions::GetDownloadDataPath(info.name);
    request.size = info.size;
    request.crc = info.crc;
    request.sha256 = Versions::SignedDigestOf(info);
    download = Download::DownloadAsync(request, [self](Download& transfer) {
        if (const auto bundle = self.lock()) bundle->OnDownloaded(transfer);
    });
    download->updated = [self](Download& transfer) {
        if (const auto bundle = self.lock()) bundle->OnDownloading(transfer);
    };
    status = LoadableStatus::Downloading;
}

void DownloadBundle::OnDownloading(const Download& transfer) {
    const std::uint64_t size = info.size ? info.size : transfer.size();
    // The transfer counts for the first half of the progress: 30 of 60 bytes gives 0.25.
    if (size) progress = static_cast<float>(static_cast<double>(transfer.downloadedBytes()) / size * 0.5);
}

void DownloadBundle::OnDownloaded(const Download& transfer) {
    if (status != LoadableStatus::Downloading) return;
    if (transfer.status() != DownloadStatus::Success) return Finish(transfer.error());
    if (info.crc != 0) BundleRecords::AddFile(transfer.savePath(), info.crc, transfer.size());
    if (!assetBundle) {
        request = engine::AssetBundle::LoadFromFileAsync(transfer.savePath());
        Versions::SetBundlePathOrURl(info.name, transfer.savePath());
    }
    status = LoadableStatus::Loading;
}

void DownloadBundle::OnUpdate() {
    if (status == LoadableStatus::Downloading) {
        if (!download) return Finish("request == null");
        // The completion normally arrives through the download step; a batch that was cleared never
        // delivers it.
        if (download->isDone()) OnDownloaded(*download);
        return;
    }
    if (status != LoadableStatus::Loading) return;
    // No request here means assetBundle was already set when the download ended, so that one is
    // used.
    if (!request) return FinishWith(assetBundle);
    progress = request->progress() + 0.5f;
    if (request->isDone()) FinishWith(request->bundle());
}

std::string DownloadBundle::LoadImmediate() {
    if (isDone()) return {};
    if (status == LoadableStatus::Downloading) {
        if (!download) {
            Finish("request == null");
            return {};
        }
        while (!download->isDone()) {
            // This loop blocks the thread that normally runs the frame step, so it must drive the
            // step itself or a queued download would never start.
            Download::UpdateDownloads();
            if (!download->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Download::UpdateDownloads();  // delivers the completion
        OnDownloaded(*download);      // in case the batch no longer holds it
    }
    if (status == LoadableStatus::Loading) FinishWith(request ? request->bundle() : assetBundle);
    return {};
}

}  // namespace Strata
