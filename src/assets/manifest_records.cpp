/*
 * Turns manifest records into single text lines and back. Parsing cuts a line at commas into
 * views, converts the number pieces and copies the name; id lists go through a second cut at '|'.
 * A bundle line first takes a fast single pass, and a line that pass declines is read again from
 * its start by the general split, so declining is not an error. Serialize writes the fields in the
 * order Deserialize expects, and the two must change together.
 */
#include "assets/manifest_records.h"

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "assets/string_extensions.h"

namespace Strata {

// The text puts the asset id before the bundle id, the reverse of the constructor's argument
// order. The returned error text is always empty.
std::string AssetInfo::Deserialize(std::string_view line) {
    std::array<std::string_view, 2> pieces;
    SplitInto(line, ',', pieces);
    id = StringExtensions::IntValue(pieces[0]);
    bundle = StringExtensions::IntValue(pieces[1]);
    return {};
}

std::string AssetInfo::Serialize() const {
    return std::to_string(id) + "," + std::to_string(bundle);
}

namespace {

// A run of at most 19 plain digits followed by `stop` or the end; false, with `p` unchanged, otherwise.
bool ReadDigits64(const char*& p, const char* end, char stop, std::uint64_t& out) {
    const char* q = p;
    std::uint64_t value = 0;
    // Nineteen nines still fit in 64 bits, so the loop needs no overflow check; a 20th digit is
    // not `stop`, which makes the call return false.
    while (q < end && q - p < 19) {
        const auto digit = static_cast<unsigned>(*q - '0');
        if (digit > 9) break;
        value = value * 10 + digit;
        ++q;
    }
    if (q == p || (q < end && *q != stop)) return false;
    out = value;
    p = q;
    return true;
}

// The usual line, plain numbers without blanks, cut into its six pieces in one pass; false for any
// other form, which the general split reads.
bool ReadUsualBundle(std::string_view line, std::int32_t& id, std::string_view& name, std::uint64_t& crc,
                     std::uint64_t& size, std::string_view& assets, std::string_view& deps) {
    const char* p = line.data();
    const char* end = p + line.size();
    auto piece = [&p, end]() {
        const std::string_view rest(p, static_cast<std::size_t>(end - p));
        const std::size_t cut = FindByte(rest, ',');
        p = cut == std::string_view::npos ? end : p + cut + 1;
        return std::make_pair(rest.substr(0, cut), cut != std::string_view::npos);
    };
    // `p++ == end` fails when the line stops here and otherwise steps over the comma.
    if (!ReadDigits(p, end, ',', id) || p++ == end) return false;
    bool more = false;
    std::tie(name, more) = piece();
    if (!more || !ReadDigits64(p, end, ',', crc) || crc > UINT32_MAX || p++ == end) return false;
    if (!ReadDigits64(p, end, ',', size) || p++ == end) return false;
    std::tie(assets, more) = piece();
    if (!more) return false;
    deps = piece().first;
    return true;
}

}  // namespace

std::string BundleInfo::Deserialize(std::string_view line) {
    std::int32_t idValue = 0;
    std::uint64_t crcValue = 0;
    std::uint64_t sizeValue = 0;
    std::string_view nameText;
    std::string_view assetsText;
    std::string_view depsText;
    // Results land in locals because a declined line may already have filled some of them.
    if (ReadUsualBundle(line, idValue, nameText, crcValue, sizeValue, assetsText, depsText)) {
        id = idValue;
        crc = static_cast<std::uint32_t>(crcValue);
        size = sizeValue;
    } else {
        std::array<std::string_view, 6> pieces;
        if (SplitInto(line, ',', pieces) < pieces.size()) return "a bundle line needs 6 fields";
        id = StringExtensions::IntValue(pieces[0]);
        nameText = pieces[1];
        crc = StringExtensions::UIntValue(pieces[2]);
        size = StringExtensions::ULongValue(pieces[3]);
        assetsText = pieces[4];
        depsText = pieces[5];
    }
    name.assign(nameText);
    assets.clear();
    deps.clear();
    // An error here returns with the new id, name, crc and size already stored and `deps` empty.
    if (auto error = StringExtensions::IntArrayValue(assetsText, '|', assets); !error.empty()) return error;
    return StringExtensions::IntArrayValue(depsText, '|', deps);
}

// Five commas are written even when both lists are empty, which keeps the six fields that
// Deserialize demands.
std::string BundleInfo::Serialize() const {
    std::string line = std::to_string(id);
    line += ',';
    line += name;
    line += ',';
    line += std::to_string(crc);
    line += ',';
    line += std::to_string(size);
    line += ',';
    line += StringExtensions::Join("|", assets);
    line += ',';
    line += StringExtensions::Join("|", deps);
    return line;
}

std::string GroupInfo::Deserialize(std::string_view line) {
    std::array<std::string_view, 2> pieces;
    SplitInto(line, ',', pieces);
    name.assign(pieces[0]);
    bundles.clear();
    return StringExtensions::IntArrayValue(pieces[1], '|', bundles);
}

std::string GroupInfo::Serialize() const {
    return name + "," + StringExtensions::Join("|", bundles);
}

}  // namespace Strata
