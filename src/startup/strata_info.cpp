/*
 * Answers version and address queries from the asset registry's state at the time of the call,
 * keeping no copy.
 */
#include "startup/strata_info.h"

#include "assets/versions.h"

namespace host {

std::string StrataInfo::GetVersion() {
    if (!Strata::Versions::Manifests.empty())
        return std::to_string(Strata::Versions::Manifests.back()->version);
    return Strata::Versions::ManifestsVersion();
}

std::string StrataInfo::GetDownloadURL() {
    return Strata::Versions::DownloadURL;
}

}  // namespace host
