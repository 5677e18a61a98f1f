/*
 * Turns a bundle's entry list into the JSON text of its index and back. Reading is strict:
 * ParseBundleIndex walks the "objects" array, ReadEntry checks one record, and the first wrong
 * value throws an IndexFault, which ParseBundleIndex catches and turns into the error message. The
 * caller's list is replaced only after the whole index has passed, so a damaged index leaves it as
 * it was.
 */
#include "engine/bundle_index.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/scene_manager.h"

namespace engine {
namespace {
using json = nlohmann::ordered_json;

// Carries a failed check up to ParseBundleIndex. `where` is a path into the JSON, such as
// /objects/3/name, and is empty for the document itself.
struct IndexFault {
    std::string where;
    std::string what;
};

BundleEntry ReadEntry(const json& j, const std::string& where) {
    if (!j.is_object()) throw IndexFault{where, "an object record must be a JSON object"};
    BundleEntry e;
    const auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        throw IndexFault{where + "/name", "expected a non-empty string"};
    e.name = name->get<std::string>();
    if (e.name == kBundleIndexName) throw IndexFault{where + "/name", "the index cannot name itself"};
    const auto type = j.find("type");
    // A missing type, a type that is not a string and an unknown type name all end as nullopt, so
    // the one check below covers them.
    const auto parsed =
        type != j.end() && type->is_string() ? ParseAssetType(type->get<std::string>()) : std::nullopt;
    if (!parsed) throw IndexFault{where + "/type", "expected an object type"};
    e.type = *parsed;
    if (e.type == AssetType::Scene && !e.name.ends_with(kSceneExtension))
        throw IndexFault{where + "/name", "a scene's name must end with \".scene\""};
    // The key may be missing, which leaves the list empty; when present it must be an array of
    // strings.
    const auto deps = j.find("dependencies");
    if (deps != j.end()) {
        if (!deps->is_array()) throw IndexFault{where + "/dependencies", "expected an array"};
        for (const auto& d : *deps) {
            if (!d.is_string()) throw IndexFault{where + "/dependencies", "expected asset paths"};
            e.dependencies.push_back(d.get<std::string>());
        }
    }
    return e;
}

}  // namespace

std::string SerializeBundleIndex(const std::vector<BundleEntry>& entries) {
    json objects = json::array();
    for (const auto& e : entries)
        objects.push_back(
            {{"name", e.name}, {"type", AssetTypeName(e.type)}, {"dependencies", e.dependencies}});
    return json{{"format", kBundleFormat}, {"objects", std::move(objects)}}.dump(2) + "\n";
}

bool ParseBundleIndex(const std::string& text, const std::string& source, std::vector<BundleEntry>& out,
                      std::string& error) {
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = source + ": damaged bundle index: not valid JSON";
        return false;
    }
    try {
        if (!j.is_object()) throw IndexFault{"", "the index must be a JSON object"};
        const auto format = j.find("format");
        // A format written as 1.0 is refused too, because JSON reads it as a floating-point
        // number.
        if (format == j.end() || !format->is_number_integer() || format->get<int64_t>() != kBundleFormat)
            throw IndexFault{"/format", "expected format " + std::to_string(kBundleFormat)};
        const auto objects = j.find("objects");
        if (objects == j.end() || !objects->is_array()) throw IndexFault{"/objects", "expected an array"};
        std::vector<BundleEntry> entries;
        std::set<std::string> seen;
        for (size_t i = 0; i < objects->size(); ++i) {
            const std::string where = "/objects/" + std::to_string(i);
            entries.push_back(ReadEntry((*objects)[i], where));
            if (!seen.insert(entries.back().name).second)
                throw IndexFault{where + "/name", "\"" + entries.back().name + "\" is listed twice"};
        }
        out = std::move(entries);
        return true;
    } catch (const IndexFault& f) {
        error = source + ": damaged bundle index at " + (f.where.empty() ? "/" : f.where) + ": " + f.what;
        return false;
    }
}

}  // namespace engine
