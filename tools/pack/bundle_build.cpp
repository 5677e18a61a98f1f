#include "bundle_build.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <utility>

#include "engine/bundle_writer.h"
#include "engine/file_layer.h"

namespace pack {
namespace {
using engine::AssetType;

constexpr std::array<std::pair<const char*, AssetType>, 10> kExtensions{{
    {".png", AssetType::Texture},
    {".jpg", AssetType::Texture},
    {".jpeg", AssetType::Texture},
    {".sprite", AssetType::Sprite},
    {".wav", AssetType::AudioClip},
    {".prefab", AssetType::NodeTemplate},
    {".scene", AssetType::Scene},
    {".asset", AssetType::DataAsset},
    {".skeleton", AssetType::Skeleton},
    {".mat", AssetType::Material},
}};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Dependencies must name a texture some bundle holds; the bundle that holds it becomes a dependency.
bool ResolveDependencies(const BuildRules& rules, const Assignment& a, size_t self,
                         const std::vector<engine::BundleEntry>& entries, BuiltBundle& out,
                         std::string& error) {
    std::set<std::int32_t> deps;
    for (const auto& entry : entries) {
        for (const std::string& dep : entry.dependencies) {
            const auto holder = a.bundleOf.find(dep);
            if (holder == a.bundleOf.end() || TypeOfFile(dep) != AssetType::Texture) {
                error = rules.rulesPath + ": " + rules.bundles[self].where +
                        ": missing file: " + Quote(entry.name) + " needs the texture " + Quote(dep) +
                        ", which no bundle holds";
                return false;
            }
            if (holder->second != self) deps.insert(static_cast<std::int32_t>(holder->second));
        }
    }
    out.deps.assign(deps.begin(), deps.end());
    return true;
}

}  // namespace

AssetType TypeOfFile(const std::string& path) {
    const std::string lower = Lower(path);
    for (const auto& [extension, type] : kExtensions)
        if (lower.ends_with(extension)) return type;
    return AssetType::Text;
}

bool BuildBundles(const BuildRules& rules, const std::string& contentFolder, const Assignment& assignment,
                  std::vector<BuiltBundle>& out, std::string& error) {
    std::vector<BuiltBundle> built(rules.bundles.size());
    for (size_t b = 0; b < rules.bundles.size(); ++b) {
        const std::string where = rules.rulesPath + ": " + rules.bundles[b].where + ": ";
        engine::BundleWriter writer;
        for (const std::string& file : assignment.files[b]) {
            std::string bytes, why;
            if (!engine::FileLayer::ReadAll(engine::FileLayer::Join(contentFolder, file), bytes, &why) ||
                !writer.Add(file, TypeOfFile(file), std::move(bytes), why)) {
                error = where + why;
                return false;
            }
        }
        if (!ResolveDependencies(rules, assignment, b, writer.entries(), built[b], error)) return false;
        std::string why;
        if (!writer.Write(built[b].bytes, why)) {
            error = where + why;
            return false;
        }
    }
    out = std::move(built);
    return true;
}

}  // namespace pack
