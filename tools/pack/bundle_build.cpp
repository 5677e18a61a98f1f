#include "bundle_build.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "assets/crc32.h"
#include "audio/decode.h"
#include "engine/bundle_writer.h"
#include "engine/file_layer.h"

namespace pack {
namespace {
using engine::AssetType;

constexpr std::array<std::pair<const char*, AssetType>, 13> kExtensions{{
    {".png", AssetType::Texture},
    {".jpg", AssetType::Texture},
    {".jpeg", AssetType::Texture},
    {".sprite", AssetType::Sprite},
    {".wav", AssetType::AudioClip},
    {".ogg", AssetType::AudioClip},
    {".flac", AssetType::AudioClip},
    {".mp3", AssetType::AudioClip},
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

// A clip must decode to the end, so a damaged one is refused here rather than heard as silence.
bool CheckAudio(const std::string& file, const std::string& bytes, std::string& error) {
    audio::Pcm pcm;
    std::string why;
    if (audio::DecodeAll(bytes, pcm, why)) return true;
    error = file + ": not a sound the host can play: " + why;
    return false;
}

// Builds bundle `b`, writes it to `bundleFolder` and records its size and CRC. Each source is read and
// checked, then read again as it is compressed, so one source and the compressed bundle are in memory
// at a time.
bool BuildOne(const BuildRules& rules, const std::string& contentFolder, const Assignment& assignment,
              size_t b, const std::string& bundleFolder, BuiltBundle& out, std::string& error) {
    const std::string where = rules.rulesPath + ": " + rules.bundles[b].where + ": ";
    engine::BundleWriter writer;
    for (const std::string& file : assignment.files[b]) {
        std::string bytes, why;
        const AssetType type = TypeOfFile(file);
        const std::string source = engine::FileLayer::Join(contentFolder, file);
        if (!engine::FileLayer::ReadAll(source, bytes, &why) ||
            (type == AssetType::AudioClip && !CheckAudio(file, bytes, why)) ||
            !writer.AddFromFile(file, type, std::move(bytes), source, why)) {
            error = where + why;
            return false;
        }
    }
    if (!ResolveDependencies(rules, assignment, b, writer.entries(), out, error)) return false;
    const std::string path = engine::FileLayer::Join(bundleFolder, rules.bundles[b].name);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    Strata::CRC32 crc;
    out.size = 0;
    const bool written = writer.WriteFile(path, error, [&crc, &out](std::string_view piece) {
        crc.Accumulate(piece);
        out.size += piece.size();
        return true;
    });
    out.crc = crc.crc();
    return written;
}

}  // namespace

AssetType TypeOfFile(const std::string& path) {
    const std::string lower = Lower(path);
    for (const auto& [extension, type] : kExtensions)
        if (lower.ends_with(extension)) return type;
    return AssetType::Text;
}

bool BuildBundles(const BuildRules& rules, const std::string& contentFolder, const Assignment& assignment,
                  const std::string& bundleFolder, std::vector<BuiltBundle>& out, std::string& error,
                  const BundleProgress& progress, unsigned threads) {
    audio::InstallClipReader();
    const size_t count = rules.bundles.size();
    std::vector<BuiltBundle> built(count);
    std::vector<std::string> errors(count);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex progressLock;
    size_t done = 0;
    // Bundles are taken in order and none is started after a failure, so every bundle before the first
    // failing one is built: the error reported is the same whatever the timing.
    auto work = [&] {
        for (size_t b; !failed && (b = next++) < count;) {
            if (!BuildOne(rules, contentFolder, assignment, b, bundleFolder, built[b], errors[b])) {
                failed = true;
                continue;
            }
            if (!progress) continue;
            std::lock_guard lock(progressLock);
            progress(++done, count);
        }
    };
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < std::min<size_t>(threads, count); ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    for (const std::string& e : errors) {
        if (e.empty()) continue;
        error = e;
        return false;
    }
    out = std::move(built);
    return true;
}

}  // namespace pack
