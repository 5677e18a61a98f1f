/*
 * Starts loads of manifest files and retires them once unused. LoadAsync obtains a file from the
 * registry and starts it, OnLoad gives it a fresh manifest to fill, and OnUnused parks it in one
 * shared idle list. UpdateFiles, run per frame, unloads parked files that are done.
 */
#include "assets/manifest_file.h"

#include <vector>

#include "assets/builtin_manifest_file.h"
#include "assets/download_manifest_file.h"
#include "assets/sliced_walk.h"
#include "assets/versions.h"

namespace Strata {
namespace {

std::vector<std::shared_ptr<ManifestFile>>& IdleFiles() {
    static std::vector<std::shared_ptr<ManifestFile>> files;
    return files;
}

}  // namespace

bool ManifestFile::changed() const {
    if (!versionFile) return false;
    // The first manifest whose name is a substring decides, so list order matters: for "game_dlc",
    // an active "game" at version 3 against a version file at 5 gives true.
    for (const auto& manifest : Versions::Manifests)
        if (name.find(manifest->name) != std::string::npos) return manifest->version < versionFile->version;
    return true;
}

std::shared_ptr<ManifestFile> ManifestFile::Create(const std::string& name, bool builtin) {
    std::shared_ptr<ManifestFile> file;
    if (builtin)
        file = std::make_shared<BuiltinManifestFile>();
    else
        file = std::make_shared<DownloadManifestFile>();
    file->name = name;
    return file;
}

std::shared_ptr<ManifestFile> ManifestFile::LoadAsync(const std::string& name, bool builtin,
                                                      std::string* error) {
    std::string createError;
    auto file = Versions::CreateManifest(name, builtin, &createError);
    if (!file) {
        // Covers a factory that returns null without a reason, so the caller still gets a text.
        if (createError.empty()) createError = "No manifest file for " + name;
        if (error) *error = createError;
        return nullptr;
    }
    file->Load();
    return file;
}

void ManifestFile::UpdateFiles() {
    WalkSliced(IdleFiles(), [](const std::shared_ptr<ManifestFile>& file) {
        if (!file->isDone()) return false;
        file->Unload();
        return true;
    });
}

void ManifestFile::ClearFiles() {
    IdleFiles().clear();
}

std::string ManifestFile::BuiltinStagePath(const std::string& file) {
    return Versions::GetTemporaryPath("Builtin/" + file);
}

std::string ManifestFile::DownloadStagePath(const std::string& file) {
    return Versions::GetTemporaryPath("Download/" + file);
}

void ManifestFile::OnLoad() {
    target = std::make_shared<Manifest>();
    target->name = name;
    // Set before the manifest is read, since Manifest::Load reports its asset paths through this
    // callback.
    target->onReadAsset = Versions::OnReadAsset;
}

void ManifestFile::OnUnused() {
    // The list's shared pointer keeps the file alive until it is unloaded, even after the caller
    // drops its own.
    IdleFiles().push_back(std::static_pointer_cast<ManifestFile>(shared_from_this()));
}

}  // namespace Strata
