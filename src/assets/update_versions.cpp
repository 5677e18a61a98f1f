/*
 * Loads a set of manifest files as one operation and activates them on request. Start begins a
 * load for each requested name and keeps the errors of those that could not begin; Update waits
 * until the begun files are all done and finishes with the errors joined, one per line. Override
 * then activates the files that succeeded, so one failed manifest does not hold back the others.
 * Dispose comes last, since it empties the list the other methods read.
 */
#include "assets/update_versions.h"

#include <algorithm>

#include "assets/versions.h"

namespace Strata {
namespace {

std::string LastPathPart(const std::string& location) {
    const auto slash = location.find_last_of('/');
    return slash == std::string::npos ? location : location.substr(slash + 1);
}

void AppendLine(std::string& text, const std::string& line) {
    if (!text.empty()) text += '\n';
    text += line;
}

}  // namespace

std::string UpdateVersions::version() const {
    std::string text;
    for (const auto& file : assets) {
        if (!text.empty()) text += '.';
        text += std::to_string(file->version());
    }
    return text;
}

bool UpdateVersions::changed() const {
    return std::any_of(assets.begin(), assets.end(), [](const auto& file) { return file->changed(); });
}

std::vector<std::shared_ptr<Manifest>> UpdateVersions::FetchedManifests() const {
    std::vector<std::shared_ptr<Manifest>> fetched;
    for (const auto& file : assets)
        if (file->status == LoadableStatus::SuccessToLoad && file->target) fetched.push_back(file->target);
    return fetched;
}

void UpdateVersions::Start() {
    Operation::Start();
    if (Versions::OfflineMode) return Finish();
    std::string errors;
    for (const auto& name : manifests) {
        // Hides the operation's own error inside the loop; that member is set only after it, from
        // the collected lines.
        std::string error;
        if (auto file = ManifestFile::LoadAsync(name, false, &error))
            assets.push_back(std::move(file));
        else
            AppendLine(errors, "Failed to load " + name + " with " + error);
    }
    if (!errors.empty()) error = std::move(errors);  // kept until the files are done
}

void UpdateVersions::Update() {
    // True at once for an empty list, so an operation whose loads all failed to begin still
    // finishes here, with the errors kept by Start.
    if (!std::all_of(assets.begin(), assets.end(), [](const auto& file) { return file->isDone(); })) return;
    std::string errors = std::move(error);
    for (const auto& file : assets)
        if (file->status != LoadableStatus::SuccessToLoad)
            AppendLine(errors, "Failed to load " + LastPathPart(file->pathOrURL) + " with " + file->error);
    Finish(std::move(errors));
}

std::string UpdateVersions::Override() {
    if (Versions::OfflineMode) return {};
    std::string errors;
    for (const auto& file : assets)
        if (file->status == LoadableStatus::SuccessToLoad)
            if (std::string error = file->Override(); !error.empty()) AppendLine(errors, error);
    return errors;
}

void UpdateVersions::Dispose() {
    // A failed file gave its reference back when it completed; one still loading is given back too.
    for (const auto& file : assets)
        if (file->error.empty()) file->Release();
    assets.clear();
}

}  // namespace Strata
