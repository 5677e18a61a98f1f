/*
 * Start requests all the manifests, and Update waits until every request is done before activating
 * any, so they take effect in list order whichever loads first. Problems from both steps gather in
 * `errors` and become the operation's error text.
 */
#include "assets/initialize_versions.h"

#include <algorithm>

namespace Strata {
namespace {

// Line breaks go only between entries; an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace

void InitializeVersions::Start() {
    Operation::Start();
    for (const auto& name : manifests) {
        std::string error;
        if (auto file = ManifestFile::LoadAsync(name, true, &error))
            assets.push_back(std::move(file));
        else
            errors.push_back("Failed to load " + name + " with " + error);
    }
}

void InitializeVersions::Update() {
    // all_of is true for an empty list, so when no load could be started the first Update finishes
    // with the errors from Start.
    if (!std::all_of(assets.begin(), assets.end(), [](const auto& file) { return file->isDone(); })) return;
    for (const auto& file : assets) {
        if (file->status != LoadableStatus::SuccessToLoad) {
            // A failed file gave its reference back when it completed.
            errors.push_back("Failed to load " + file->pathOrURL + " with " + file->error);
            continue;
        }
        if (std::string error = file->Override(); !error.empty())
            errors.push_back("Failed to load " + file->pathOrURL + " with " + error);
        file->Release();
    }
    assets.clear();
    Finish(Joined(errors));
}

}  // namespace Strata
