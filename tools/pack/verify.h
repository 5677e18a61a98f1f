#pragma once
// `gamehost-pack verify SERVER_FOLDER [--public-key FILE]`: checks a served platform folder as a whole.
// Every version file against its manifest (three well-formed fields, the manifest's length and CRC);
// every bundle of every current manifest (one whose name has no versioned "_CRC" suffix) for its size
// and CRC; each current manifest's versioned copies, which must exist and be identical; the signature
// files beside each manifest when there are any (and always with --public-key). One line per problem.
#include <string>
#include <vector>

namespace pack {

struct VerifyReport {
    std::vector<std::string> problems;
    int manifests = 0;  // version files with their manifest
    int bundles = 0;    // bundles checked
};

// `publicKeyFile` may be empty: signatures are then checked only where they exist, and only that they
// belong together (a manifest's signature file without a key proves nothing and is reported once).
VerifyReport VerifyServerFolder(const std::string& folder, const std::string& publicKeyFile);

}  // namespace pack
