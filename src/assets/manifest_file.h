#pragma once
// A loadable that obtains one manifest and its version file and stages them in the temporary folder.
// The manifest becomes active only through Override(), which the start-up and update steps call once
// after a successful load, before releasing the file.
//
//   auto file = ManifestFile::LoadAsync("game", true);  // the caller owns one reference
//   ... frames ...; if (file->status == LoadableStatus::SuccessToLoad) file->Override();
//   file->Release();                                      // idle, unloaded in a later frame
//
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "assets/loadable.h"
#include "assets/manifest.h"
#include "assets/manifest_version_file.h"

namespace Strata {

class ManifestFile : public Loadable {
  public:
    std::shared_ptr<Manifest> target;                // created when loading starts
    std::optional<ManifestVersionFile> versionFile;  // read during the check
    std::string name;                                // as requested, lower-case

    std::int32_t version() const { return versionFile ? versionFile->version : 0; }
    // With a version file: true when no active manifest's name is contained in `name`, or when the
    // first such one is older than the version file.
    bool changed() const;

    // The registry's default factory: a BuiltinManifestFile for built-in manifests, a
    // DownloadManifestFile for the server's.
    static std::shared_ptr<ManifestFile> Create(const std::string& name, bool builtin);
    // Creates the file through the registry and starts loading it; the caller owns the reference that
    // the load took and releases it once. Null with `error` set when the name is empty or no file can be
    // made for it.
    static std::shared_ptr<ManifestFile> LoadAsync(const std::string& name, bool builtin,
                                                   std::string* error = nullptr);

    // Makes the obtained manifest the active one. Returns an error text when the manifest could not be
    // read; the registry is then left as it was.
    virtual std::string Override() { return {}; }

    // Frame step for idle files: unloads the finished ones, within the frame's time slice.
    static void UpdateFiles();
    // Forgets the idle files without unloading them (tests).
    static void ClearFiles();

  protected:
    // Staged copies in the temporary cache folder.
    static std::string BuiltinStagePath(const std::string& file);
    static std::string DownloadStagePath(const std::string& file);

    void OnLoad() override;
    void OnUnused() override;
};

}  // namespace Strata
