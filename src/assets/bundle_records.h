#pragma once
// What is known of the bundles in the download data folder: the size and CRC-32 each one had when it was
// downloaded and checked. A bundle counts as current when its file has the manifest's size and its
// record the manifest's CRC, so start-up never hashes bundles.
//
// The records are one journal, "{DownloadDataPath}/bundles.records" (format in docs/bundle-format.md),
// read once on first use and appended to after each bundle is in place. A line cut off by a kill is
// ignored; a record missing for that reason only means one CRC check of the file. The clean-up after an
// update rewrites the journal with the bundles still in use.
//
// Any thread (a lock guards the state).
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace Strata {

class BundleRecords {
  public:
    static constexpr const char* kFileName = "bundles.records";

    struct Record {
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
    };

    // The record of the bundle `name` (relative to the download data folder), or none.
    static std::optional<Record> Find(const std::string& name);
    // Records a bundle that is in place and checked.
    static void Add(const std::string& name, std::uint32_t crc, std::uint64_t size);
    // The same for a file given by its path; nothing for a path outside the download data folder.
    static void AddFile(const std::string& path, std::uint32_t crc, std::uint64_t size);
    // Drops the record of `name` (its file was deleted).
    static void Remove(const std::string& name);
    // Rewrites the journal with the records of `names` only.
    static void Compact(const std::set<std::string>& names);
    // Forgets what was read; the next use reads the journal again.
    static void Reset();
    static std::string Path();
};

}  // namespace Strata
