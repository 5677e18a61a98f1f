/*
 * Brings a file listed in a manifest onto the disk, with one shared instance per requested name.
 * LoadAsync() finds or creates the instance, OnLoad() resolves its record and paths, and the
 * updates then check for an intact copy or fetch one. Unused files go onto an idle list, from
 * which UpdateRawFiles() unloads them.
 */
#include "assets/raw_file.h"

#include <filesystem>

#include "assets/sliced_walk.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "engine/file_layer.h"

namespace Strata {
namespace {

namespace fs = std::filesystem;

std::unordered_map<std::string, std::shared_ptr<RawFile>>& RawFileCache() {
    static std::unordered_map<std::string, std::shared_ptr<RawFile>> cache;
    return cache;
}

std::vector<std::shared_ptr<RawFile>>& IdleRawFiles() {
    static std::vector<std::shared_ptr<RawFile>> idle;
    return idle;
}

}  // namespace

std::shared_ptr<RawFile> RawFile::LoadAsync(const std::string& filename, Callback completed) {
    auto& cache = RawFileCache();
    auto it = cache.find(filename);
    if (it == cache.end()) {
        auto file = std::make_shared<RawFile>();
        file->name = filename;
        file->pathOrURL = filename;
        it = cache.emplace(filename, std::move(file)).first;
    }
    // A copy of the pointer, so the file stays valid even if its cache entry goes while Load()
    // runs.
    const std::shared_ptr<RawFile> file = it->second;
    // Queued before Load(), so the callback is in place should the load complete within that call.
    if (completed) file->completed.push_back(std::move(completed));
    file->Load();
    return file;
}

void RawFile::OnLoad() {
    const BundleInfo* record = nullptr;
    std::vector<const BundleInfo*> dependencies;
    if (!Versions::GetDependencies(name, record, dependencies) || !record) return Finish("File not found.");
    // The recorded name becomes part of the save path, so a refused one must end the load before
    // folders are created or files removed there.
    if (!Versions::CheckBundleName(record->name)) return Finish("Refused file name " + record->name);
    // Copied, so the later frames do not depend on the manifest's own record.
    info = *record;
    pathOrURL = Versions::GetBundlePathOrURL(info);
    savePath = Versions::GetDownloadDataPath(info.name);
    std::error_code ec;
    fs::create_directories(fs::path(savePath).parent_path(), ec);
    status = LoadableStatus::CheckVersion;
}

void RawFile::OnUpdate() {
    if (status == LoadableStatus::CheckVersion)
        UpdateCheckVersion();
    else if (status == LoadableStatus::Loading)
        UpdateLoading();
}

void RawFile::UpdateCheckVersion() {
    std::error_code ec;
    // The cheap size test comes first: for a record of 1000 bytes, a copy of 600 is rejected
    // without computing its CRC-32.
    if (fs::is_regular_file(savePath, ec) && fs::file_size(savePath, ec) == info.size && !ec &&
        Utility::ComputeCRC32(savePath) == info.crc)
        return Finish();
    // Removing an absent file is no error, so a first fetch passes through here too.
    fs::remove(savePath, ec);
    // A damaged copy at the recorded location cannot be its own source: fetch it from the server.
    const std::string source = pathOrURL == savePath ? Versions::GetDownloadURL(info.name) : pathOrURL;
    request = engine::WebRequest::GetFile(source, savePath);
    status = LoadableStatus::Loading;
}

void RawFile::UpdateLoading() {
    if (!request) return Finish("request == null");
    if (!request->isDone()) return;
    std::string error = request->error();
    request.reset();
    // A fetch error is kept and skips the read; the general text is used only when the read fails
    // without giving its own.
    if (error.empty() && !engine::FileLayer::ReadAll(savePath, bytes, &error) && error.empty())
        error = "Cannot read " + savePath;
    Finish(std::move(error));
}

void RawFile::OnComplete() {
    // The list is emptied before the calls, so a callback that adds to `completed` does not
    // disturb this loop.
    const auto callbacks = std::move(completed);
    completed.clear();
    for (const auto& callback : callbacks) callback(*this);
}

void RawFile::OnUnused() {
    IdleRawFiles().push_back(std::static_pointer_cast<RawFile>(shared_from_this()));
}

void RawFile::OnUnload() {
    request.reset();
    // Swapping with a temporary gives the buffer back, whereas clear() may keep its capacity.
    std::string().swap(bytes);
}

const std::unordered_map<std::string, std::shared_ptr<RawFile>>& RawFile::Cache() {
    return RawFileCache();
}

void RawFile::UpdateRawFiles() {
    WalkSliced(IdleRawFiles(), [](const std::shared_ptr<RawFile>& file) {
        // An idle file that is still loading stays listed, so Unload() does not drop its request
        // halfway.
        if (!file->isDone()) return false;
        if (file->reference.unused()) {
            auto& cache = RawFileCache();
            // The entry is erased only if it is this very instance; another one cached under the
            // same name stays.
            if (const auto it = cache.find(file->name); it != cache.end() && it->second == file)
                cache.erase(it);
            file->Unload();
        }
        return true;
    });
}

void RawFile::ClearRawFiles() {
    RawFileCache().clear();
    IdleRawFiles().clear();
}

}  // namespace Strata
