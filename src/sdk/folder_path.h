#pragma once
// Whether a path lies inside a folder, judged by path components after normalisation ("a/../b" is "b"),
// never by text prefix: "/data/persist2/x" is not inside "/data/persist", and ".." cannot climb out.
#include <optional>
#include <string>

namespace Kvo {

// `path` as an absolute, normalised path when it lies inside `folder` (or is `folder` itself and
// `allowFolder`); relative paths are taken relative to `folder`. Nothing when it lies outside or either
// is empty.
std::optional<std::string> PathInsideFolder(const std::string& folder, const std::string& path,
                                            bool allowFolder = false);

}  // namespace Kvo
