/*
 * Runs a whole content build: reads the rules, checks the options and the content, then writes
 * bundles, manifest, signatures and application package into an OutputFolder that is committed
 * last. Each step uses what earlier ones left, and the index of a bundle rule ties together its
 * files, its built bundle and its manifest entry. A failing step ends the build at once, and
 * `result` is assigned only after the commit succeeds.
 */
#include "content_build.h"

#include <filesystem>

#include "app_package_writer.h"
#include "assets/content_signature.h"
#include "assets/manifest.h"
#include "build_rules.h"
#include "bundle_build.h"
#include "content_checks.h"
#include "content_scan.h"
#include "engine/file_layer.h"
#include "file_output.h"
#include "output_folder.h"
#include "previous_build.h"
#include "signing.h"
#include "zip_folder.h"

namespace pack {
namespace fs = std::filesystem;
namespace {

// Both paths are resolved first, even where their last parts do not exist yet, so links and ".."
// do not mislead. /c/out against /c gives "out", inside; /d against /c gives "../d", outside; the
// folder itself gives "." and counts as inside.
bool Inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path relative =
        fs::weakly_canonical(path, ec).lexically_relative(fs::weakly_canonical(folder, ec));
    return !ec && !relative.empty() && *relative.begin() != "..";
}

// Assets go in first because each bundle record lists the ids they were given. An asset's bundle
// number is the rule's index, the numbering the dependencies use too, so bundles are added in the
// rules' order.
bool BuildManifest(const BuildRules& rules, const Assignment& a, const std::vector<BuiltBundle>& bundles,
                   Strata::Manifest& m) {
    m.name = rules.manifest;
    m.version = rules.version;
    m.appVersion = rules.appVersion;
    m.useBinary = rules.writePack;
    std::vector<std::vector<std::int32_t>> assetIds(bundles.size());
    for (size_t b = 0; b < bundles.size(); ++b) {
        for (const std::string& file : a.files[b]) {
            m.AddAsset(file);
            Strata::AssetInfo* info = m.GetAsset(file);
            if (!info) return false;
            info->bundle = static_cast<std::int32_t>(b);
            assetIds[b].push_back(info->id);
        }
    }
    for (size_t b = 0; b < bundles.size(); ++b) {
        Strata::BundleInfo info;
        info.name = rules.bundles[b].name;
        info.crc = bundles[b].crc;
        info.size = bundles[b].size;
        info.assets = assetIds[b];
        info.deps = bundles[b].deps;
        m.AddBundle(std::move(info));
    }
    // Groups come last, as their members are looked up by name among the bundles just added.
    for (const GroupRule& g : rules.groups) {
        Strata::GroupInfo info;
        info.name = g.name;
        for (const std::string& member : g.bundles)
            if (const Strata::BundleInfo* b = m.GetBundle(member)) info.bundles.push_back(b->id);
        if (!m.AddGroup(std::move(info))) return false;
    }
    return true;
}

// The manifest and its version files beside the bundles already written to `folder`.
bool WriteServerFiles(const BuildRules& rules, const Assignment& a, const std::vector<BuiltBundle>& bundles,
                      const std::string& folder, BuildResult& result, std::string& error) {
    Strata::Manifest manifest;
    if (!BuildManifest(rules, a, bundles, manifest)) {
        error = rules.rulesPath + ": the manifest cannot hold these rules";
        return false;
    }
    const Strata::SaveResult saved = manifest.Save(engine::FileLayer::Join(folder, rules.manifest));
    if (!saved.ok()) {
        error = rules.rulesPath + ": " + saved.error;
        return false;
    }
    result.versionedName = saved.versionedName;
    return true;
}

}  // namespace

bool BuildContent(const BuildOptions& options, BuildResult& result, std::string& error) {
    BuildRules rules;
    if (!ReadBuildRules(options.contentFolder, rules, error)) return false;
    if (!options.platform.empty()) {
        if (!IsPlainName(options.platform)) {
            error = "--platform " + Quote(options.platform) + " must be a plain folder name";
            return false;
        }
        rules.platform = options.platform;
    }
    if (Inside(options.outputFolder, options.contentFolder)) {
        error = options.outputFolder + ": the output folder lies inside the content folder " +
                options.contentFolder;
        return false;
    }
    std::string secretKey, publicKey;
    // Read before anything is built, so an unusable key is refused without the wait. Without a key
    // file `secretKey` stays empty, which skips the signing below.
    if (!options.signKeyFile.empty() && !ReadSecretKey(options.signKeyFile, secretKey, publicKey, error))
        return false;
    std::vector<std::string> files;
    Assignment assignment;
    std::vector<BuiltBundle> bundles;
    AppInputs app;
    // The order matters: the assignment needs the file list, and the content check needs the
    // assignment. The first failure stops the chain.
    if (!ListContent(options.contentFolder, files, error) || !AssignFiles(rules, files, assignment, error) ||
        !CheckContent(rules, options.contentFolder, assignment, error) ||
        !ReadAppInputs(rules, options.contentFolder, app, error))
        return false;

    // Opened only after the checks above, so rules or content they refuse never reach the output.
    OutputFolder output;
    if (!output.Begin(options.outputFolder, error)) return false;
    const std::string server = engine::FileLayer::Join(output.path(), "Bundles/" + rules.platform);
    const std::string appFolder = engine::FileLayer::Join(output.path(), "app");
    BuildResult r;
    if (!BuildBundles(rules, options.contentFolder, assignment, server, bundles, error, options.progress) ||
        !WriteServerFiles(rules, assignment, bundles, server, r, error))
        return false;
    // Signing waits for the manifest, as its versioned name is known only once it is saved, and
    // comes before the application package, whose inputs receive the public key here.
    if (!secretKey.empty()) {
        std::vector<std::string> names;
        for (const auto& b : rules.bundles) names.push_back(b.name);
        if (!SignManifests(server, {rules.manifest, r.versionedName}, names, secretKey, error)) return false;
        app.publicKey = Strata::ContentSignature::ToHex(publicKey);
    }
    if (!WriteAppPackage(rules, app, server, appFolder, error)) return false;
    if (options.zip) {
        if (!ZipFolder(appFolder, appFolder + ".zip", error)) return false;
        std::error_code ec;
        fs::remove_all(appFolder, ec);
    }
    // Compared before the commit, so a comparison that fails also leaves the build uncommitted.
    if (!options.previousFolder.empty() &&
        !CompareWithPrevious(engine::FileLayer::Join(server, rules.manifest), options.previousFolder,
                             rules.platform, rules.manifest, r.warnings, error))
        return false;
    if (!output.Commit(error)) return false;
    // The paths reported lie under the folder asked for, not under output.path(), where the files
    // were written before the commit.
    const fs::path target = fs::absolute(options.outputFolder).lexically_normal();
    r.serverFolder = (target / "Bundles" / rules.platform).string();
    r.appPackage = (target / (options.zip ? "app.zip" : "app")).string();
    r.bundles = bundles.size();
    result = std::move(r);
    return true;
}

}  // namespace pack
