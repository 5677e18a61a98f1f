#pragma once
// Deletes the files directly inside the download data folder that no active manifest needs (its
// manifest file, its version file, its signature files and its bundles are kept, and the bundle
// records), inside the frame's time slice; temporary and partial files of cut-off writes go too.
// Subfolders are not searched. At the end the bundle records are rewritten with the bundles still in
// use. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "assets/operation.h"

namespace Strata {

class ClearVersions : public Operation {
  public:
    std::vector<std::string> allFiles;  // still to look at
    std::vector<std::string> usedFiles;
    std::int32_t size = 0;

    void Start() override;
    void Update() override;
    std::string_view typeName() const override { return "ClearVersions"; }

  private:
    void CompactRecords();

    std::unordered_set<std::string> m_used;
    std::size_t m_next = 0;  // first of `allFiles` not looked at yet
};

}  // namespace Strata
