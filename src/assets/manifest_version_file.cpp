#include "assets/manifest_version_file.h"

#include <array>

#include "assets/string_extensions.h"
#include "engine/file_layer.h"

namespace Strata {

ManifestVersionFile ManifestVersionFile::Parse(std::string_view text) {
    ManifestVersionFile file;
    std::array<std::string_view, 3> fields;
    if (SplitInto(text, ',', fields) < fields.size()) return file;
    file.version = StringExtensions::IntValue(fields[0]);
    file.crc = StringExtensions::UIntValue(fields[2]);
    return file;
}

ManifestVersionFile ManifestVersionFile::Read(const std::string& path) {
    std::string text;
    if (!engine::FileLayer::ReadAll(path, text)) return {};
    return Parse(text);
}

}  // namespace Strata
