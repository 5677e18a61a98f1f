#pragma once
// The settings the content build puts into the application: the bundles shipped inside it and the
// manifests to load at initialisation. Stored as "PlayerSettings.json" in the streaming assets:
//   {"assets": ["ui.bundle", ...], "manifests": ["game", ...], "publicKey": "HEX", "parallelDownloads": 10}
// "publicKey" (the Ed25519 key that signs downloaded content, docs/content-signing.md) is there only for
// signed content; "parallelDownloads" (files an update fetches at once) only when it is not 1.
// Main thread, or the content build.
#include <string>
#include <vector>

namespace Strata {

class PlayerSettings {
  public:
    static constexpr const char* kFileName = "PlayerSettings.json";

    std::vector<std::string> assets;
    std::vector<std::string> manifests;
    std::string publicKey;      // hex; empty: downloaded content is not signed
    int parallelDownloads = 1;  // 1 = one file after another; at most kMaxParallelDownloads

    static constexpr int kMaxParallelDownloads = 10;  // the download engine's MaxDownloads

    // The settings at `path` (disk or archive path). A missing file gives empty settings; a file that
    // does not parse gives empty settings and a logged error.
    static PlayerSettings Read(const std::string& path);
    // The application's settings: kFileName in the streaming assets folder.
    static PlayerSettings Load();
    // Writes the settings file; returns an error text, empty on success.
    std::string Save(const std::string& path) const;
};

}  // namespace Strata
