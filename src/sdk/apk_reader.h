#pragma once
// Files inside the installed application package, asked for by their streaming-assets path (or by a
// name relative to the streaming assets). The package (engine::Application::dataPath()) is a zip file,
// the shape of a phone's installed package, or a folder of the same layout; its entries under "assets/"
// are indexed once, when the reader is first used. Main thread only.
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct zip;

namespace LuaFramework {

class ApkReader {
  public:
    struct Entry {
        std::string name;        // "assets/..."
        std::int64_t index = 0;  // position in the package
        std::uint64_t size = 0;
        bool isDirectory = false;
    };

    // The single reader, created (and the package indexed) on first use.
    static ApkReader& Instance();
    // Drops the reader; the next Instance() indexes the package of the current data path again.
    static void DestroyInstance();

    ApkReader(const ApkReader&) = delete;
    ApkReader& operator=(const ApkReader&) = delete;

    bool Contains(const std::string& pathOrName);
    std::optional<Entry> GetEntry(const std::string& pathOrName);
    // A stream of the entry's content, or nothing. A damaged entry sets badbit. The stream keeps the
    // package open even when the reader is dropped meanwhile.
    std::unique_ptr<std::istream> GetInputStream(const std::string& pathOrName);
    // The entry's bytes, or nothing when there is no entry or it cannot be read.
    std::optional<std::string> ReadAll(const std::string& pathOrName);

  private:
    ApkReader();
    void IndexArchive();
    void IndexFolder();
    // Entry name of a path (cached): back slashes become "/"; the part after the streaming-assets path,
    // or the whole name, is put under "assets/".
    std::string EntryNameOf(const std::string& pathOrName);
    const Entry* Find(const std::string& pathOrName);

    std::string m_packagePath;
    std::shared_ptr<zip> m_zipFile;  // empty for a folder package
    std::unordered_map<std::string, Entry> m_entries;
    std::unordered_map<std::string, std::string> m_nameCache;
};

}  // namespace LuaFramework
