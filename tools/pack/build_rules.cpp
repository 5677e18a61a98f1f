/*
 * Turns the JSON rules file of a build into a BuildRules struct and refuses unknown keys and
 * values out of range. ReadBuildRules loads the text and hands the parsed tree to Read, whose
 * helpers throw a RuleFault with the place and the reason; ReadBuildRules turns that into one
 * error line. The order of reading matters: bundle names are checked against the manifest name,
 * groups against the bundles, and the product name falls back to the manifest name. The output is
 * assigned only after the whole file has passed, so a failure leaves it untouched.
 */
#include "build_rules.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "assets/player_settings.h"
#include "assets/utility.h"
#include "engine/file_layer.h"
#include "json_error.h"

namespace pack {
namespace {
using json = nlohmann::ordered_json;

// A rule that breaks: `where` names the rule, `what` the fault.
struct RuleFault {
    // Printed between the file path and `what`, so a message reads: path: bundles[0] "ui": the
    // bundle name is empty.
    std::string where;
    std::string what;
};

// Makes a misspelled optional key an error. Without this, "bultin" in a bundle rule would be
// ignored and the bundle would quietly count as not built in. Callers check first that the value
// is an object.
void OnlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> keys) {
    for (const auto& item : object.items()) {
        const std::string& key = item.key();  // a plain name: lambdas cannot capture structured bindings
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) == keys.end())
            throw RuleFault{where, "unknown key " + Quote(key)};
    }
}

// A missing key gives `fallback` unless it is required. A key that is present with another type is
// a fault even when optional, null included. An empty string passes, so a caller that needs text
// must test for it.
std::string String(const json& object, const char* key, const std::string& where, bool required,
                   std::string fallback = {}) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required) throw RuleFault{where, "needs the string " + Quote(key)};
        return fallback;
    }
    if (!it->is_string()) throw RuleFault{where, Quote(key) + " must be a string"};
    return it->get<std::string>();
}

bool Bool(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    // A missing switch is off; 1 or "true" in its place is refused below, not converted.
    if (it == object.end()) return false;
    if (!it->is_boolean()) throw RuleFault{where, Quote(key) + " must be true or false"};
    return it->get<bool>();
}

// A relative file name inside the content folder (patterns included).
void CheckRelative(const std::string& path, const std::string& where, const char* what) {
    // Looks at the spelling only. Whether the file exists is not tested here.
    if (!IsManifestField(path))
        throw RuleFault{where, std::string(what) + " " + Quote(path) + " holds a \",\" or a line break"};
    if (!Strata::Utility::IsSafeRelativePath(path))
        throw RuleFault{where, std::string(what) + " " + Quote(path) +
                                   " is absolute or climbs out of its folder with \"..\""};
}

void CheckManifestName(const std::string& name) {
    const std::string where = "\"manifest\"";
    if (!IsPlainName(name))
        throw RuleFault{where, Quote(name) + " must be a plain file name without \",\" or line breaks"};
    // The application asks for its manifests by lower-case name.
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c >= 'A' && c <= 'Z'; }))
        throw RuleFault{
            where, Quote(name) + " must be lower-case: the application requests manifests in lower case"};
}

BundleRule ReadBundle(const json& j, size_t index, const std::string& manifest) {
    std::string where = "bundles[" + std::to_string(index) + "]";
    if (!j.is_object()) throw RuleFault{where, "a bundle rule must be an object"};
    BundleRule rule;
    // Read before the check for unknown keys, so that later messages can show the name as well as
    // the index: bundles[2] becomes bundles[2] "ui".
    rule.name = String(j, "name", where, true);
    where += " " + Quote(rule.name);
    rule.where = where;
    OnlyKeys(j, where, {"name", "files", "builtin"});
    if (rule.name.empty()) throw RuleFault{where, "the bundle name is empty"};
    if (!IsManifestField(rule.name)) throw RuleFault{where, "the bundle name holds a \",\" or a line break"};
    // A bundle name is not held to IsPlainName as the manifest name is, so this is the check that
    // keeps it inside its folder.
    if (!Strata::Utility::IsSafeRelativePath(rule.name))
        throw RuleFault{where, "the bundle name is absolute or climbs out of its folder with \"..\""};
    // Bundles and manifest files share a folder, so an equal name would put two contents in one
    // file. With the manifest "game", the names "game", "game.version" and "game.bin" are refused.
    for (const std::string& own : {manifest, manifest + ".version", manifest + ".bin"})
        if (rule.name == own)
            throw RuleFault{where, "the bundle name is taken by the manifest's file " + Quote(own)};
    const auto files = j.find("files");
    if (files == j.end() || !files->is_array() || files->empty())
        throw RuleFault{where, "needs a non-empty \"files\" array"};
    for (const auto& f : *files) {
        // The type test must come first, since get_ref throws on a value that is not a string.
        if (!f.is_string() || f.get_ref<const std::string&>().empty())
            throw RuleFault{where, "\"files\" must hold non-empty strings"};
        CheckRelative(f.get<std::string>(), where, "file");
        rule.files.push_back(f.get<std::string>());
    }
    rule.builtin = Bool(j, "builtin", where);
    return rule;
}

// Needs the finished bundle list, because a group may only name bundles that exist. A missing
// "groups" arrives as null and gives no groups; an empty member array is accepted and gives a
// group without bundles.
std::vector<GroupRule> ReadGroups(const json& j, const std::vector<BundleRule>& bundles) {
    std::vector<GroupRule> groups;
    if (j.is_null()) return groups;
    if (!j.is_object()) throw RuleFault{"\"groups\"", "must be an object of group name to bundle names"};
    for (const auto& [name, members] : j.items()) {
        const std::string where = "groups " + Quote(name);
        if (name.empty() || !IsManifestField(name))
            throw RuleFault{where, "a group name must be non-empty, without \",\" or line breaks"};
        if (!members.is_array()) throw RuleFault{where, "must be an array of bundle names"};
        GroupRule g{name, {}};
        for (const auto& m : members) {
            // The type test guards get_ref in the lambda. A member of another type counts as
            // unknown and is shown as its JSON text, so 5 is reported as: names 5.
            const bool known =
                m.is_string() && std::any_of(bundles.begin(), bundles.end(), [&](const BundleRule& b) {
                    return b.name == m.get_ref<const std::string&>();
                });
            if (!known) throw RuleFault{where, "names " + m.dump() + ", which is no bundle of the rules"};
            g.bundles.push_back(m.get<std::string>());
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

// The package writes these streaming assets itself.
bool IsPackageOwnPath(const std::string& path) {
    // "Bundles" alone is refused because a file of that name would stand where the folder has to
    // go. The slash in the prefix lets "Bundles2/a.png" pass.
    return path == "gameconfig.json" || path == Strata::PlayerSettings::kFileName || path == "Bundles" ||
           path.starts_with("Bundles/");
}

// Every "/"-separated step of `path` is a name: no empty step (a leading "/" included), no "." or "..",
// and no "\\", which Windows reads as a separator.
bool HasPlainSteps(std::string_view path) {
    if (path.find('\\') != std::string_view::npos) return false;
    for (size_t from = 0;;) {
        const size_t cut = path.find('/', from);
        // On the last step `cut` is npos, and substr clips the huge count to the rest of the path.
        // "a//b" gives "a" and then an empty step, which fails; "a/" fails the same way at its
        // end, and so does an empty path.
        const std::string_view step = path.substr(from, cut - from);
        if (step.empty() || step == "." || step == "..") return false;
        if (cut == std::string_view::npos) return true;
        from = cut + 1;
    }
}

void CheckStreamingPath(const std::string& path, const std::string& where) {
    if (!HasPlainSteps(path) || !Strata::Utility::IsSafeRelativePath(path))
        throw RuleFault{where,
                        "the path must be relative and stay inside the streaming assets (no \"..\", "
                        "\".\", empty steps or \"\\\")"};
    // Runs after the step check, so a detour such as "./gameconfig.json" has been refused before
    // names are compared.
    if (IsPackageOwnPath(path)) throw RuleFault{where, "the path is taken by the package's own files"};
}

// Maps each path in the package to a file of the content folder, in the order of the rules. Null,
// which also stands for a missing key, gives an empty list.
std::vector<StreamingAsset> ReadStreamingAssets(const json& j) {
    std::vector<StreamingAsset> assets;
    if (j.is_null()) return assets;
    if (!j.is_object())
        throw RuleFault{"app.streamingAssets", "must be an object of streaming-assets path to file name"};
    for (const auto& [path, file] : j.items()) {
        const std::string where = "app.streamingAssets " + Quote(path);
        CheckStreamingPath(path, where);
        if (!file.is_string() || file.get_ref<const std::string&>().empty())
            throw RuleFault{where, "must name a file of the content folder"};
        // Unlike CheckRelative, this lets a "," in the file name pass.
        if (!Strata::Utility::IsSafeRelativePath(file.get_ref<const std::string&>()))
            throw RuleFault{where, "file " + Quote(file.get<std::string>()) +
                                       " is absolute or climbs out of its folder with \"..\""};
        // One path cannot be both a file and a folder: "ui" and "ui/a.png" clash in whichever
        // order they come. The added slash keeps "ui" and "ui2.png" apart.
        for (const StreamingAsset& other : assets)
            if (path.starts_with(other.path + "/") || other.path.starts_with(path + "/"))
                throw RuleFault{where,
                                "clashes with " + Quote(other.path) + ": one would be the other's folder"};
        assets.push_back({path, file.get<std::string>()});
    }
    return assets;
}

// Keeps the order of the array. A missing key and an empty array both give an empty list; an empty
// or repeated name is a fault.
std::vector<std::string> Names(const json& object, const char* key, const std::string& where) {
    std::vector<std::string> names;
    const auto it = object.find(key);
    if (it == object.end()) return names;
    if (!it->is_array()) throw RuleFault{where, Quote(key) + " must be an array of names"};
    for (const json& v : *it) {
        if (!v.is_string() || v.get_ref<const std::string&>().empty())
            throw RuleFault{where, Quote(key) + " must be an array of names"};
        if (std::find(names.begin(), names.end(), v.get<std::string>()) != names.end())
            throw RuleFault{where, Quote(key) + " names " + Quote(v.get<std::string>()) + " twice"};
        names.push_back(v.get<std::string>());
    }
    return names;
}

// Files an update fetches at once: 1 (one after another) up to the download engine's limit.
int ParallelDownloads(const json& app, const std::string& where) {
    constexpr int kMax = Strata::PlayerSettings::kMaxParallelDownloads;
    const auto it = app.find("parallelDownloads");
    if (it == app.end()) return 1;
    // 2.0 is refused because it is not stored as an integer. Comparing as 64 bits keeps a value
    // such as 4294967297 from wrapping to 1 and passing.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > kMax)
        throw RuleFault{where, "\"parallelDownloads\" must be an integer from 1 to " + std::to_string(kMax)};
    return it->get<int>();
}

// A missing "app" arrives as null and fails the object test, so the section is required. The
// manifest name must already be in `rules`, as it is the default product name.
void ReadApp(const json& j, BuildRules& rules) {
    const std::string where = "\"app\"";
    if (!j.is_object()) throw RuleFault{where, "needs an object with at least \"firstScene\""};
    OnlyKeys(j, where,
             {"productName", "firstScene", "gameConfig", "streamingAssets", "sortingLayers", "tags",
              "resources", "parallelDownloads"});
    rules.productName = String(j, "productName", where, false, rules.manifest);
    rules.firstScene = String(j, "firstScene", where, true);
    CheckRelative(rules.firstScene, where, "first scene");
    // The default is a file of the content folder, so leaving the key out does not make the file
    // optional: ReadAppInputs still reads it.
    rules.gameConfig = String(j, "gameConfig", where, false, "gameconfig.json");
    CheckRelative(rules.gameConfig, where, "game configuration");
    const auto assets = j.find("streamingAssets");
    rules.streamingAssets = ReadStreamingAssets(assets == j.end() ? json() : *assets);
    rules.sortingLayers = Names(j, "sortingLayers", where);
    rules.tags = Names(j, "tags", where);
    rules.resources = String(j, "resources", where, false);
    // Empty means the package has no resources folder, so only a given one is checked.
    if (!rules.resources.empty()) CheckRelative(rules.resources, where, "resources folder");
    rules.parallelDownloads = ParallelDownloads(j, where);
}

void Read(const json& j, BuildRules& rules) {
    if (!j.is_object()) throw RuleFault{"/", "the rules must be a JSON object"};
    // "/" is the place name for the top level of the file in messages.
    OnlyKeys(j, "/",
             {"manifest", "version", "appVersion", "writePack", "platform", "bundles", "groups", "app"});
    rules.manifest = String(j, "manifest", "/", true);
    CheckManifestName(rules.manifest);
    const auto version = j.find("version");
    // Compared as 64 bits before the narrowing below: 2147483648 is refused here, where a 32-bit
    // read would turn it negative.
    if (version == j.end() || !version->is_number_integer() || version->get<int64_t>() < 0 ||
        version->get<int64_t>() > INT32_MAX)
        throw RuleFault{"\"version\"", "needs the content version as an integer from 0 to 2147483647"};
    rules.version = version->get<std::int32_t>();
    rules.appVersion = String(j, "appVersion", "\"appVersion\"", false);
    // A "," is allowed here, unlike in names that go through IsManifestField.
    if (rules.appVersion.find_first_of("\r\n") != std::string::npos)
        throw RuleFault{"\"appVersion\"", "holds a line break"};
    rules.writePack = Bool(j, "writePack", "/");
    rules.platform = String(j, "platform", "\"platform\"", false, "Android");
    if (!IsPlainName(rules.platform))
        throw RuleFault{"\"platform\"", Quote(rules.platform) + " must be a plain folder name"};
    const auto bundles = j.find("bundles");
    if (bundles == j.end() || !bundles->is_array() || bundles->empty())
        throw RuleFault{"\"bundles\"", "needs a non-empty array of bundle rules"};
    std::set<std::string> names;
    for (size_t i = 0; i < bundles->size(); ++i) {
        // Added before the test for duplicates, so the message can use the rule's own `where`. The
        // extra entry does no harm: the throw drops the whole local struct of ReadBuildRules.
        rules.bundles.push_back(ReadBundle((*bundles)[i], i, rules.manifest));
        if (!names.insert(rules.bundles.back().name).second)
            throw RuleFault{rules.bundles.back().where, "a second bundle rule of that name"};
    }
    const auto groups = j.find("groups");
    rules.groups = ReadGroups(groups == j.end() ? json() : *groups, rules.bundles);
    const auto app = j.find("app");
    ReadApp(app == j.end() ? json() : *app, rules);
}

}  // namespace

bool IsPlainName(const std::string& name) {
    // "game.bin" passes; "a/b", "a\\b", "a,b", ".." and the empty string do not.
    return !name.empty() && IsManifestField(name) && name.find_first_of("/\\") == std::string::npos &&
           name != "." && name != "..";
}

// An empty text passes, so callers that need a name test for that themselves.
bool IsManifestField(const std::string& text) {
    return text.find_first_of(",\r\n") == std::string::npos;
}

// Gives a JSON string literal, so quotes and line breaks inside the text are escaped and a message
// stays on one line. The replace handler matters because dump would otherwise throw on invalid
// UTF-8, and the error being described would be lost.
std::string Quote(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool ReadBuildRules(const std::string& folder, BuildRules& out, std::string& error) {
    BuildRules rules;
    rules.rulesPath = engine::FileLayer::Join(folder, kRulesFile);
    std::string text;
    if (!engine::FileLayer::ReadAll(rules.rulesPath, text, &error)) return false;
    // json::parse_error derives from json::exception, so its handler must stay ahead of the
    // general one; otherwise syntax errors would no longer reach JsonSyntaxError, which is given
    // the text as well.
    try {
        Read(json::parse(text), rules);
    } catch (const json::parse_error& e) {
        error = JsonSyntaxError(rules.rulesPath, text);
        return false;
    } catch (const RuleFault& f) {
        error = rules.rulesPath + ": " + f.where + ": " + f.what;
        return false;
    } catch (const json::exception& e) {
        // Out-of-range numbers (1e400) and the like: a format error too, never an abort.
        error = rules.rulesPath + ": invalid JSON: " + e.what();
        return false;
    }
    out = std::move(rules);
    return true;
}

}  // namespace pack
