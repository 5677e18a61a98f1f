#pragma once
// The asset system's content version and download address, for the scripts.
#include <string>

namespace host {

class StrataInfo {
  public:
    // The version of the last loaded manifest as decimal text, else the registry's manifests version.
    static std::string GetVersion();
    // The current download address (set from the web service's "updateUrl").
    static std::string GetDownloadURL();
    static std::string GetInfo() { return ""; }
};

}  // namespace host
