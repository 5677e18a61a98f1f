/*
 * Reads the version line of a manifest and compares the manifest on disk with it. Parse and Read
 * are lenient and fall back to default values, while ParseChecked and ReadChecked reject a
 * malformed line with an error text. Verify loads the manifest whole and recomputes its length and
 * CRC.
 */
#include "assets/manifest_version_file.h"

#include <array>
#include <charconv>

#include "assets/crc32.h"
#include "assets/string_extensions.h"
#include "engine/file_layer.h"

namespace Strata {
namespace {

// from_chars stops at the first foreign character and reports values outside T, so "12x" fails on
// the end test and 4294967296 fails as a uint32 by its error code.
template <class T>
bool Whole(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

ManifestVersionFile ManifestVersionFile::Parse(std::string_view text) {
    ManifestVersionFile file;
    std::array<std::string_view, 3> fields;
    if (SplitInto(text, ',', fields) < fields.size()) return file;
    file.version = StringExtensions::IntValue(fields[0]);
    file.length = static_cast<std::int64_t>(StringExtensions::ULongValue(fields[1]));
    file.crc = StringExtensions::UIntValue(fields[2]);
    return file;
}

ManifestVersionFile ManifestVersionFile::Read(const std::string& path) {
    std::string text;
    if (!engine::FileLayer::ReadAll(path, text)) return {};
    return Parse(text);
}

bool ManifestVersionFile::ParseChecked(std::string_view text, ManifestVersionFile& out, std::string& error) {
    // The two-character line end is tested first; removing just the '\n' would leave a '\r' that
    // makes the crc field fail.
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.ends_with('\n'))
        text.remove_suffix(1);
    // The fourth slot lets a surplus field show in the count.
    std::array<std::string_view, 4> fields;
    const std::size_t count = SplitInto(text, ',', fields);
    ManifestVersionFile file;
    if (count != 3) {
        error = "it has " + std::to_string(count) + " fields instead of version,length,crc";
        return false;
    }
    // The length is signed, so a minus sign parses and needs its own test; for the unsigned crc,
    // from_chars refuses one.
    if (!Whole(fields[0], file.version) || !Whole(fields[1], file.length) || file.length < 0 ||
        !Whole(fields[2], file.crc)) {
        error = "'" + std::string(text.substr(0, 64)) + "' is not version,length,crc";
        return false;
    }
    // `out` changes only after all three fields have passed.
    out = file;
    return true;
}

bool ManifestVersionFile::ReadChecked(const std::string& path, ManifestVersionFile& out, std::string& error) {
    std::string text;
    if (!engine::FileLayer::ReadAll(path, text, &error)) return false;
    return ParseChecked(text, out, error);
}

std::string ManifestVersionFile::Verify(const std::string& manifestPath) const {
    std::string content;
    if (!engine::FileLayer::ReadAll(manifestPath, content)) return "it cannot be read";
    CRC32 calculator;
    calculator.Accumulate(content);
    const std::uint32_t actual = calculator.crc();
    const auto actualLength = static_cast<std::int64_t>(content.size());
    if (actualLength == length && actual == crc) return {};
    return "length " + std::to_string(actualLength) + " crc " + std::to_string(actual) +
           ", its version file states length " + std::to_string(length) + " crc " + std::to_string(crc);
}

}  // namespace Strata
