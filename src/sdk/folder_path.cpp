/*
 * Works on path text alone, so neither the file nor the folder has to exist.
 */
#include "sdk/folder_path.h"

#include <filesystem>

namespace Kvo {
namespace fs = std::filesystem;

std::optional<std::string> PathInsideFolder(const std::string& folder, const std::string& path,
                                            bool allowFolder) {
    if (folder.empty() || path.empty()) return std::nullopt;
    const fs::path root = fs::absolute(fs::path(folder)).lexically_normal();
    fs::path full = fs::path(path).is_absolute() ? fs::path(path) : root / path;
    full = full.lexically_normal();
    // Compare component by component; a trailing separator leaves an empty last component.
    auto r = root.begin(), f = full.begin();
    for (; r != root.end(); ++r, ++f) {
        // Root "/data/p/" ends in an empty component that "/data/p/x" cannot match, so the walk
        // stops before it.
        if (r->empty() && std::next(r) == root.end()) break;
        if (f == full.end() || *r != *f) return std::nullopt;
    }
    // Against root "/data/p", both "/data/p" and "/data/p/" name the folder itself.
    const bool isFolder = f == full.end() || (f->empty() && std::next(f) == full.end());
    if (isFolder && !allowFolder) return std::nullopt;
    return full.string();
}

}  // namespace Kvo
