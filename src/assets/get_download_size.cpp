/*
 * Checks bundles one after another until Updater::busy() ends the frame's share, and resumes at
 * `index` in the next step. Nothing is fetched here: the missing bundles are gathered in `result`,
 * with their bytes summed in `totalSize`.
 */
#include "assets/get_download_size.h"

#include "assets/updater.h"
#include "assets/versions.h"

namespace Strata {

std::string GetDownloadSize::current() const {
    return index >= 0 && index < count() ? bundles[index]->name : std::string();
}

void GetDownloadSize::Start() {
    Operation::Start();
    if (Versions::OfflineMode || bundles.empty()) return Finish();
    index = 0;
    totalSize = 0;
}

void GetDownloadSize::Update() {
    while (!Updater::busy()) {
        if (index >= count()) return;
        const BundleInfo& bundle = *bundles[index];
        if (Versions::CheckBundleName(bundle.name) && !Versions::IsDownloaded(bundle)) {
            std::string savePath = Versions::GetDownloadDataPath(bundle.name);
            // A repeated save path is not inserted again, so neither its size nor a second entry
            // is added and `totalSize` matches `result`.
            if (m_savePaths.insert(savePath).second) {
                totalSize += bundle.size;
                DownloadInfo info;
                info.url = Versions::GetDownloadURL(bundle.name);
                info.savePath = std::move(savePath);
                info.size = bundle.size;
                info.crc = bundle.crc;
                info.sha256 = Versions::SignedDigestOf(bundle);
                result.push_back(std::move(info));
            }
        }
        // Skipped bundles advance it too, so progress after three of four is 0.75.
        ++index;
        progress = static_cast<float>(index) / static_cast<float>(count());
        if (index >= count()) return Finish();
    }
}

}  // namespace Strata
