#pragma once
// Obtains a manifest from the update server: fetches its version file into the temporary folder
// "Download/" and, unless the staged copy already has the version file's CRC, the manifest itself, then
// reads it. With a key in the application (Versions::PublicKey) the manifest's signature file and its
// signed list of bundle digests are fetched and checked too; a manifest without a good signature is
// refused. Override() stores the files in the download data folder and activates the manifest. A
// requested name "{manifest}_{crc}" fetches that versioned copy and activates it under the plain name.
// Main thread only.
#include <map>
#include <string>
#include <vector>

#include "assets/download.h"
#include "assets/manifest_file.h"

namespace Strata {

class DownloadManifestFile : public ManifestFile {
  public:
    Download::Ptr download;   // the transfer in flight
    std::string versionName;  // name + ".version"

    // Copies the staged files into the download data folder ("Copy {0} to {1}.") and registers the
    // manifest. Does nothing unless the load succeeded; an error text when a copy fails (the registry is
    // then left as it was).
    std::string Override() override;
    std::string_view typeName() const override { return "DownloadManifestFile"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;

  private:
    void UpdateCheckVersion();
    void UpdateDownloading();
    void UpdateLoading();
    float DownloadShare() const;
    // Signed content: fetches the signature files, then checks them. False while they are on their way.
    bool SignatureChecked();
    std::string CheckSignature();

    bool m_loaded = false;  // the staged manifest was read
    std::vector<Download::Ptr> m_signatureFiles;
    bool m_signatureChecked = false;
    std::map<std::string, std::string> m_digests;  // of the signed list
};

}  // namespace Strata
