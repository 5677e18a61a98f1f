#pragma once
// Writes bundle files (docs/bundle-format.md) for the content build.
//
// The same objects always give the same bytes, so a bundle's CRC changes only when its content does: the
// index comes first, then the objects sorted by name; every entry carries the same time stamp
// (1980-01-01 00:00) and attributes; textures are stored as they are, everything else is deflated at
// level 9.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle_index.h"

struct zip;
typedef struct zip zip_t;

namespace engine {

class BundleWriter {
  public:
    // Adds an object after checking that it decodes the way the loader reads it (a texture decodes, a WAV
    // header parses, a template, scene or data asset is valid JSON of its form). False with `error` set,
    // naming the object, when it does not, or when the name is empty, already added or the index's own.
    bool Add(const std::string& name, AssetType type, std::string bytes, std::string& error);
    // As Add, for an object whose bytes are the file `sourcePath`: after the checks the bytes are let go
    // and the file is read again while the archive is compressed, so the sources of a bundle are never
    // held all at once (only the compressed archive is).
    bool AddFromFile(const std::string& name, AssetType type, std::string bytes,
                     const std::string& sourcePath, std::string& error);

    size_t size() const { return m_objects.size(); }
    // The index records the bundle will hold, in file order.
    std::vector<BundleEntry> entries() const;

    // Receives the written archive in pieces; false stops the writing.
    using Sink = std::function<bool(std::string_view piece)>;

    bool Write(std::string& out, std::string& error) const;
    bool Write(const Sink& sink, std::string& error) const;
    // Writes next to `path` and renames, so a failed write leaves no half file; `also` sees every piece
    // written (a checksum), and the archive is never held twice.
    bool WriteFile(const std::string& path, std::string& error, const Sink& also = {}) const;

  private:
    struct Stored {
        BundleEntry entry;
        std::string bytes;
        std::string sourcePath;  // not empty: the bytes are this file's, read at write time
    };
    bool Check(Stored& s, std::string& error) const;
    // Adds the index (whose bytes must outlive `z`'s close) and every object to `z`.
    bool AddAll(zip_t* z, const std::string& index, std::string& error) const;
    std::map<std::string, Stored> m_objects;  // sorted by name: the file order
};

}  // namespace engine
