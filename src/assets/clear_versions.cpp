/*
 * Cleans the download folder in two steps: Start() lists the files present and the files in use,
 * and Update() deletes the difference over as many frames as needed. `m_next` keeps the place
 * between frames. CompactRecords() runs last, so it sees the folder as it is after the deletions.
 */
#include "assets/clear_versions.h"

#include <filesystem>
#include <set>

#include "assets/bundle_records.h"
#include "assets/content_signature.h"
#include "assets/logger.h"
#include "assets/manifest.h"
#include "assets/updater.h"
#include "assets/versions.h"

namespace Strata {
namespace {

namespace fs = std::filesystem;

}  // namespace

// The records keep only the bundles of the active manifests that are still on the device.
void ClearVersions::CompactRecords() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& manifest : Versions::Manifests)
        for (const auto& bundle : manifest->bundles())
            if (!bundle.name.empty() && fs::is_regular_file(Versions::GetDownloadDataPath(bundle.name), ec))
                names.insert(bundle.name);
    BundleRecords::Compact(names);
}

void ClearVersions::Start() {
    Operation::Start();
    std::error_code ec;
    // The error_code overloads do not throw: a missing folder gives an empty list, and an error
    // while advancing ends the listing.
    for (fs::directory_iterator it(Versions::DownloadDataPath, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) allFiles.push_back(it->path().string());
    size = static_cast<std::int32_t>(allFiles.size());
    for (const auto& manifest : Versions::Manifests) {
        usedFiles.push_back(Versions::GetDownloadDataSystemPath(manifest->name));
        usedFiles.push_back(Versions::GetDownloadDataSystemPath(Manifest::GetVersionFile(manifest->name)));
        usedFiles.push_back(
            Versions::GetDownloadDataSystemPath(ContentSignature::SignatureFile(manifest->name)));
        usedFiles.push_back(
            Versions::GetDownloadDataSystemPath(ContentSignature::HashesFile(manifest->name)));
        for (const auto& bundle : manifest->bundles())
            if (!bundle.name.empty()) usedFiles.push_back(Versions::GetDownloadDataSystemPath(bundle.name));
    }
    usedFiles.push_back(Versions::GetDownloadDataSystemPath(BundleRecords::kFileName));
    // Lookup is by exact text, so the used paths must be spelled just as the directory iterator
    // spells the files.
    m_used = {usedFiles.begin(), usedFiles.end()};
    // An empty folder has no journal to rewrite either, and finishing here keeps `size` from being
    // a zero divisor in Update().
    if (allFiles.empty()) Finish();
}

void ClearVersions::Update() {
    while (!Updater::busy()) {
        if (m_next >= allFiles.size()) {
            allFiles.clear();
            CompactRecords();
            return Finish();
        }
        progress = static_cast<float>(m_next) / static_cast<float>(size);
        const std::string& file = allFiles[m_next++];
        std::error_code ec;
        // The file may have gone since Start() listed it, which is no error.
        if (!m_used.contains(file) && fs::exists(file, ec)) {
            fs::remove(file, ec);
            if (ec) Logger::E("Cannot delete {0}: {1}", file, ec.message());
        }
    }
}

}  // namespace Strata
