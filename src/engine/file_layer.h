#pragma once
// The one file layer: reads files from disk and from inside zip archives, so the installed package may
// be a folder or a zip file. A path "ARCHIVE!/ENTRY" names ENTRY inside the zip file ARCHIVE. Any thread.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FileLayer {
  public:
    static constexpr std::string_view kArchiveSeparator = "!/";

    static bool Exists(const std::string& path);
    // Reads the whole file into `out`. On failure returns false and sets `error` (naming the path).
    static bool ReadAll(const std::string& path, std::string& out, std::string* error = nullptr);
    // Names of the files directly inside `folder` (on disk or inside an archive), sorted.
    static std::vector<std::string> ListFiles(const std::string& folder);
    static bool IsInArchive(const std::string& path);
    // Joins two path parts with one "/".
    static std::string Join(std::string_view a, std::string_view b);
    // Closes the archives kept open for reading (tests that rewrite an archive).
    static void CloseArchives();
};

}  // namespace engine
