/*
 * Checks a served folder by reading it back from disk, collecting problems instead of stopping at
 * the first. VerifyServerFolder finds the manifests by their version files and passes each to one
 * Verifier, which adds to the report it was given. Manifest checks the version file, then the
 * signatures, then, for a current manifest, its versioned copy and bundles. Signatures must run
 * before Bundles, because it fills the m_digests that Bundles compares with.
 */
#include "verify.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "assets/content_signature.h"
#include "assets/crc32.h"
#include "assets/manifest.h"
#include "assets/manifest_version_file.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"

namespace pack {
namespace {

namespace fs = std::filesystem;
using Strata::ContentSignature;

constexpr std::string_view kVersionSuffix = ".version";

std::uint32_t Crc(std::string_view bytes) {
    Strata::CRC32 crc;
    crc.Accumulate(bytes);
    return crc.crc();
}

// "game_1234" is the versioned copy of "game" when "game" has a version file too.
bool IsVersionedCopy(const std::string& name, const std::string& folder) {
    // The last underscore counts, so "my_game_1234" is split into "my_game" and "1234".
    const auto cut = name.rfind('_');
    if (cut == std::string::npos || cut + 1 == name.size()) return false;
    if (name.find_first_not_of("0123456789", cut + 1) != std::string::npos) return false;
    // The digits alone do not decide: "season_2" remains a current manifest unless
    // "season.version" exists too.
    return fs::exists(fs::path(folder) / (name.substr(0, cut) + std::string(kVersionSuffix)));
}

// Holds the state of one run. The report is a reference and must outlive the object, and SetKey
// must come before the first call of Manifest, since an empty m_key means that no key was given.
class Verifier {
  public:
    Verifier(std::string folder, VerifyReport& report) : m_folder(std::move(folder)), m_report(report) {}

    void SetKey(std::string key) { m_key = std::move(key); }

    // One manifest and its version file; the bundles too for a current manifest.
    void Manifest(const std::string& name, bool current) {
        const std::string path = Path(name);
        Strata::ManifestVersionFile version;
        std::string error;
        // Without a well-formed version file and a readable manifest there is nothing to compare,
        // so these two failures end the check of this manifest; a later mismatch is recorded and
        // the checks go on.
        if (!Strata::ManifestVersionFile::ReadChecked(Path(name + std::string(kVersionSuffix)), version,
                                                      error))
            return Problem(name + std::string(kVersionSuffix) + ": " + error);
        std::string bytes;
        if (!engine::FileLayer::ReadAll(path, bytes))
            return Problem(name + ": missing (its version file names it)");
        ++m_report.manifests;
        if (const std::string mismatch = version.Verify(path); !mismatch.empty())
            Problem(name + ": " + mismatch);
        Signatures(name, bytes);
        // A bundle name has one file in the folder, and once its content changes that file no
        // longer matches older manifests, so versioned copies stop here.
        if (!current) return;
        VersionedCopy(name, bytes);
        Bundles(name, path);
    }

  private:
    std::string Path(const std::string& file) const { return (fs::path(m_folder) / file).string(); }
    void Problem(const std::string& text) { m_report.problems.push_back(text); }

    void VersionedCopy(const std::string& name, const std::string& bytes) {
        // The suffix is the decimal CRC of the manifest's present bytes: with CRC 1234, "game"
        // needs "game_1234". A copy left from earlier bytes has another name and does not satisfy
        // this.
        const std::string copy = name + "_" + std::to_string(Crc(bytes));
        std::string copyBytes, versionBytes, copyVersionBytes;
        if (!engine::FileLayer::ReadAll(Path(copy), copyBytes))
            Problem(copy + ": missing (the versioned copy of " + name + ")");
        else if (copyBytes != bytes)
            Problem(copy + ": differs from " + name);
        engine::FileLayer::ReadAll(Path(name + std::string(kVersionSuffix)), versionBytes);
        if (!engine::FileLayer::ReadAll(Path(copy + std::string(kVersionSuffix)), copyVersionBytes))
            Problem(copy + std::string(kVersionSuffix) + ": missing");
        else if (copyVersionBytes != versionBytes)
            Problem(copy + std::string(kVersionSuffix) + ": differs from " + name +
                    std::string(kVersionSuffix));
    }

    void Bundles(const std::string& name, const std::string& path) {
        const bool logged = engine::EngineLog::DefaultOutput();
        // Loading a manifest logs, which would mix with the report; the old setting is back before
        // the error is looked at.
        engine::EngineLog::SetDefaultOutput(false);
        Strata::Manifest manifest;
        const std::string error = manifest.Load(path);
        engine::EngineLog::SetDefaultOutput(logged);
        if (!error.empty()) return Problem(name + ": " + error);
        for (const auto& bundle : manifest.bundles()) {
            ++m_report.bundles;
            std::string bytes;
            if (!engine::FileLayer::ReadAll(Path(bundle.name), bytes)) {
                Problem(bundle.name + ": missing (bundle of " + name + ")");
                continue;
            }
            const std::uint32_t crc = Crc(bytes);
            if (bytes.size() != bundle.size || crc != bundle.crc)
                Problem(bundle.name + ": size " + std::to_string(bytes.size()) + " crc " +
                        std::to_string(crc) + ", " + name + " states size " + std::to_string(bundle.size) +
                        " crc " + std::to_string(bundle.crc));
            // There is an entry only when a key was given and the signed list was accepted.
            // Otherwise size and CRC are the only checks of a bundle.
            if (m_digests.contains(name)) {
                const auto& digests = m_digests[name];
                const auto it = digests.find(bundle.name);
                if (it == digests.end())
                    Problem(bundle.name + ": not in " + ContentSignature::HashesFile(name));
                else if (it->second != ContentSignature::Sha256(bytes))
                    Problem(bundle.name + ": its SHA-256 is not the one " +
                            ContentSignature::HashesFile(name) + " lists");
            }
        }
    }

    void Signatures(const std::string& name, const std::string& bytes) {
        std::string signature, hashes;
        const bool hasSignature =
            engine::FileLayer::ReadAll(Path(ContentSignature::SignatureFile(name)), signature);
        const bool hasHashes = engine::FileLayer::ReadAll(Path(ContentSignature::HashesFile(name)), hashes);
        // An unsigned folder is fine without a key. With a key, or with just one of the two files
        // present, whatever is missing is a problem.
        if (!hasSignature && !hasHashes && m_key.empty()) return;
        if (!hasSignature) Problem(ContentSignature::SignatureFile(name) + ": missing");
        if (!hasHashes) Problem(ContentSignature::HashesFile(name) + ": missing");
        if (m_key.empty()) {
            // Told once per run, not again for each signed manifest.
            if (!m_toldNoKey)
                Problem("signature files are present but no --public-key was given to check them");
            m_toldNoKey = true;
            return;
        }
        if (hasSignature && !ContentSignature::Verify(bytes, signature, m_key))
            Problem(ContentSignature::SignatureFile(name) + ": not a good signature of " + name);
        std::map<std::string, std::string> digests;
        std::string error;
        // Digests are kept only from a list that ReadHashes accepted under the key, so Bundles
        // does not compare with a refused one.
        if (hasHashes && !ContentSignature::ReadHashes(hashes, m_key, digests, error))
            Problem(ContentSignature::HashesFile(name) + ": " + error);
        else if (hasHashes)
            m_digests[name] = std::move(digests);
    }

    std::string m_folder;
    VerifyReport& m_report;
    std::string m_key;
    bool m_toldNoKey = false;
    // Manifest name to bundle name to SHA-256.
    std::map<std::string, std::map<std::string, std::string>> m_digests;
};

}  // namespace

VerifyReport VerifyServerFolder(const std::string& folder, const std::string& publicKeyFile) {
    VerifyReport report;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        report.problems.push_back(folder + ": not a folder");
        return report;
    }
    Verifier verifier(folder, report);
    if (!publicKeyFile.empty()) {
        std::string text, key, error;
        // An unusable key ends the run, since going on would check the folder as if no key had
        // been given.
        if (!engine::FileLayer::ReadAll(publicKeyFile, text, &error) ||
            !ContentSignature::ReadPublicKey(text, key, error)) {
            report.problems.push_back(publicKeyFile + ": " + error);
            return report;
        }
        verifier.SetKey(std::move(key));
    }
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // "game.version" gives the name "game"; the size test skips a file called just ".version",
        // which would give an empty name.
        if (it->is_regular_file(ec) && file.ends_with(kVersionSuffix) && file.size() > kVersionSuffix.size())
            names.push_back(file.substr(0, file.size() - kVersionSuffix.size()));
    }
    // Directory order is unspecified; sorting gives the problems the same order on each run.
    std::sort(names.begin(), names.end());
    if (names.empty()) report.problems.push_back(folder + ": no version file, so no manifest to check");
    for (const auto& name : names) verifier.Manifest(name, !IsVersionedCopy(name, folder));
    return report;
}

}  // namespace pack
