/*
 * Turns one file into a JSON report, choosing the reader by the leading bytes, then by the name's
 * ending, then by the first line of text. Each reader returns its kind, what it could read and an
 * "errors" list, so a damaged file still gives a report. The bytes read for the choice go on to
 * the reader, except for a manifest, which is loaded again from its path. The ordered JSON type
 * keeps keys in the order they are written here.
 */
#include "inspect.h"

#include <algorithm>
#include <charconv>

#include "assets/manifest.h"
#include "assets/manifest_version_file.h"
#include "assets/string_extensions.h"
#include "bundle_pack_reader.h"
#include "engine/bundle_archive.h"
#include "engine/file_layer.h"

namespace pack {
namespace {
using json = nlohmann::ordered_json;

json InspectManifest(const std::string& path) {
    Strata::Manifest m;
    // An empty text means success. After a fault the report still shows whatever the manifest
    // object holds, with the fault as the only entry of "errors".
    const std::string error = m.Load(path);
    json paths = json::array(), assets = json::array(), bundles = json::array(), groups = json::array();
    for (const auto p : m.allAssetPaths()) paths.push_back(std::string(p));
    for (const auto& a : m.assets()) {
        // The id comes from the file, so it is tested before it is used as an index. An asset
        // whose id lies outside the path list is reported with an empty path.
        const bool known = a.id >= 0 && static_cast<size_t>(a.id) < m.allAssetPaths().size();
        assets.push_back({{"id", a.id},
                          {"bundle", a.bundle},
                          {"path", known ? std::string(m.allAssetPaths()[a.id]) : ""}});
    }
    for (const auto& b : m.bundles())
        bundles.push_back({{"id", b.id},
                           {"name", b.name},
                           {"crc", b.crc},
                           {"size", b.size},
                           {"assets", b.assets},
                           {"deps", b.deps}});
    for (const auto& g : m.groups()) groups.push_back({{"name", g.name}, {"bundles", g.bundles}});
    return {{"kind", "manifest"},
            {"version", m.version},
            {"appVersion", m.appVersion},
            {"useBinary", m.useBinary},
            {"paths", paths},
            {"assets", assets},
            {"bundles", bundles},
            {"groups", groups},
            {"errors", error.empty() ? json::array() : json::array({error})}};
}

// Checks the fields itself so that it can name each malformed one, then takes the version and crc
// from the parser.
json InspectVersionFile(const std::string& text) {
    json errors = json::array();
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t cut = text.find(',', start);
        // Without a further comma the rest of the text is the last field. An empty text gives one
        // empty field, and a trailing comma adds an empty one.
        fields.push_back(std::string_view(text).substr(start, cut == std::string::npos ? cut : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    if (fields.size() != 3) errors.push_back("expected 3 fields, found " + std::to_string(fields.size()));
    // A wrong number of fields does not end the check: up to three are still tested, so both kinds
    // of fault can appear together.
    for (size_t i = 0; i < fields.size() && i < 3; ++i) {
        std::uint64_t value = 0;
        // from_chars accepts no sign, leading blank or "0x" here, and fails on an empty field or a
        // value over 64 bits. Comparing `end` catches what follows the digits: "12" with a line
        // break after it is refused.
        const auto [end, ec] = std::from_chars(fields[i].data(), fields[i].data() + fields[i].size(), value);
        if (ec != std::errc() || end != fields[i].data() + fields[i].size())
            errors.push_back("field " + std::to_string(i) + " \"" + std::string(fields[i]) +
                             "\" is not a decimal number");
    }
    const auto v = Strata::ManifestVersionFile::Parse(text);
    // A text with a single field has no length, which is reported as 0.
    const std::uint64_t length = fields.size() > 1 ? Strata::StringExtensions::ULongValue(fields[1]) : 0;
    return {
        {"kind", "version"}, {"version", v.version}, {"length", length}, {"crc", v.crc}, {"errors", errors}};
}

json InspectPack(const std::string& bytes) {
    std::vector<std::string> errors;
    json records = json::array();
    // ReadPack returns the records and puts its faults in `errors`, so both appear side by side in
    // the report.
    for (const PackRecord& r : ReadPack(bytes, errors))
        records.push_back({{"name", r.name}, {"crc", r.crc}, {"size", r.size}, {"offset", r.offset}});
    return {{"kind", "pack"}, {"records", records}, {"errors", errors}};
}

// Reads each object as the loader would, without looking for a sprite's texture in other bundles.
json InspectBundle(const std::string& path, std::string bytes) {
    std::string error;
    auto archive = engine::BundleArchive::Open(std::move(bytes), path, error);
    json objects = json::array(), errors = json::array();
    if (!archive) errors.push_back(error);
    // When the archive did not open, an empty list takes the place of its entries, and the report
    // holds just the opening error.
    for (const auto& e : archive ? archive->entries() : std::vector<engine::BundleEntry>()) {
        std::string content, why;
        // Decoding is tried only after a successful read, and `why` comes from whichever step
        // failed. A failing object is still listed, and the loop goes on to the next.
        const bool ok =
            archive->Read(e.name, content, why) && engine::DecodeAsset(e.name, e.type, content, why);
        objects.push_back({{"name", e.name},
                           {"type", engine::AssetTypeName(e.type)},
                           {"dependencies", e.dependencies},
                           {"bytes", content.size()}});
        // The path is put in front only if the message does not already start with it.
        if (!ok) errors.push_back(why.starts_with(path) ? why : path + ": " + why);
    }
    return {{"kind", "bundle"}, {"objects", objects}, {"errors", errors}};
}

// A manifest's first line (after blank ones) is one of its section keys; anything else is some other
// file and would read as an empty manifest.
bool LooksLikeManifest(std::string_view bytes) {
    // A UTF-8 byte order mark would otherwise become part of the first line and spoil the
    // comparison.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    // If there is no line break, find gives npos; the count is then still larger than what is
    // left, and substr stops at the end.
    std::string_view line = bytes.substr(start, bytes.find('\n', start) - start);
    // Drops the "\r" of Windows line ends and trailing blanks, because the keys are compared
    // exactly.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    const auto& keys = Strata::Manifest::all_keys;
    return std::find(keys.begin(), keys.end(), line) != keys.end();
}

}  // namespace

bool Inspect(const std::string& path, json& out, std::string& error) {
    std::string bytes;
    if (!engine::FileLayer::ReadAll(path, bytes, &error)) return false;
    json report;
    // The second signature is how a zip archive without entries begins. Testing the content first
    // means a zip is read as a bundle even if its name ends in ".version" or ".bin".
    if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06"))
        report = InspectBundle(path, std::move(bytes));
    else if (path.ends_with(".version"))
        report = InspectVersionFile(bytes);
    else if (path.ends_with(".bin"))
        report = InspectPack(bytes);
    else if (LooksLikeManifest(bytes))
        report = InspectManifest(path);
    else {
        error = path + ": not a manifest (nor a bundle, a version file or a bundle pack)";
        return false;
    }
    // "file" is set first so that it leads the report; update then adds the reader's keys after
    // it. `out` is not touched on the failing paths above.
    out = json{{"file", path}};
    out.update(report);
    return true;
}

}  // namespace pack
