#include "assets/manifest_records.h"

#include <array>

#include "assets/string_extensions.h"

namespace Strata {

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

std::string BundleInfo::Deserialize(std::string_view line) {
    std::array<std::string_view, 6> pieces;
    if (SplitInto(line, ',', pieces) < pieces.size()) return "a bundle line needs 6 fields";
    id = StringExtensions::IntValue(pieces[0]);
    name.assign(pieces[1]);
    crc = StringExtensions::UIntValue(pieces[2]);
    size = StringExtensions::ULongValue(pieces[3]);
    assets.clear();
    deps.clear();
    if (auto error = StringExtensions::IntArrayValue(pieces[4], '|', assets); !error.empty()) return error;
    return StringExtensions::IntArrayValue(pieces[5], '|', deps);
}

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
