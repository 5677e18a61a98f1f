#pragma once
// The reading side of a bundle file: its zip archive, held in memory, and its index. Any thread: every
// use of the archive is locked, so workers decode objects while the main thread reads others.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/bundle_index.h"

struct zip;

namespace engine {

class BundleArchive {
  public:
    // Checks the archive structure and reads the index. Null with `error` naming `source` when the bytes
    // are not a bundle, are damaged or truncated.
    static std::shared_ptr<BundleArchive> Open(std::string bytes, std::string source, std::string& error);
    ~BundleArchive();
    BundleArchive(const BundleArchive&) = delete;
    BundleArchive& operator=(const BundleArchive&) = delete;

    const std::string& source() const { return m_source; }
    const std::vector<BundleEntry>& entries() const { return m_entries; }
    const BundleEntry* Find(const std::string& name) const;
    // Reads the stored bytes of one entry, checking sizes and CRC. False with `error` naming the bundle and
    // the entry when it is absent or damaged.
    bool Read(const std::string& name, std::string& out, std::string& error);

  private:
    BundleArchive() = default;
    bool ReadLocked(const std::string& name, std::string& out, std::string& error);

    std::mutex m_mutex;
    std::string m_bytes;  // the whole file; the zip reads from it
    std::string m_source;
    struct zip* m_zip = nullptr;
    std::vector<BundleEntry> m_entries;
    std::map<std::string, size_t, std::less<>> m_byName;
};

}  // namespace engine
