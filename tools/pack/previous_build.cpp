/*
 * Loads the manifests of two builds and pairs their bundles by name. Warnings do not fail the
 * comparison; the result is false only when a manifest is missing or does not load. The engine's
 * default log output is shared state, switched off around the loads.
 */
#include "previous_build.h"

#include "assets/manifest.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"

namespace pack {

bool CompareWithPrevious(const std::string& current, const std::string& previousOutput,
                         const std::string& platform, const std::string& manifest,
                         std::vector<std::string>& warnings, std::string& error) {
    const std::string previousPath =
        engine::FileLayer::Join(previousOutput, "Bundles/" + platform + "/" + manifest);
    if (!engine::FileLayer::Exists(previousPath)) {
        error = "--previous: no manifest " + previousPath;
        return false;
    }
    // Reading a manifest logs each load; the build's own output says enough.
    const bool logged = engine::EngineLog::DefaultOutput();
    engine::EngineLog::SetDefaultOutput(false);
    Strata::Manifest before, after;
    const std::string beforeError = before.Load(previousPath);
    const std::string afterError = after.Load(current);
    // Restored before the errors are looked at, so a failed load does not leave logging off.
    engine::EngineLog::SetDefaultOutput(logged);
    if (!beforeError.empty() || !afterError.empty()) {
        error = beforeError.empty() ? current + ": " + afterError
                                    : "--previous: " + previousPath + ": " + beforeError;
        return false;
    }
    for (const Strata::BundleInfo& bundle : after.bundles()) {
        const Strata::BundleInfo* old = before.GetBundle(bundle.name);
        // New bundles are skipped. 1000 bytes with another CRC but still 1000 bytes warns; 1001
        // bytes does not.
        if (!old || old->crc == bundle.crc || old->size != bundle.size) continue;
        warnings.push_back("bundle \"" + bundle.name + "\" changed but kept its size of " +
                           std::to_string(bundle.size) +
                           " bytes: clients that have the previous one will not download it again");
    }
    return true;
}

}  // namespace pack
