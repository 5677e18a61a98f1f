// Manifest::Load: reads the whole file into one buffer that the manifest keeps, so paths without a
// directory, directory names and lookup keys are views into it; only "directory/file" paths are built,
// into the manifest's arena. No allocation per line.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "assets/manifest.h"
#include "assets/string_extensions.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"

namespace Strata {
namespace {

enum class Section { None, Version, AppVersion, Groups, Paths, Directories, Bundles, Assets, UseBinary };

Section HeaderOf(std::string_view line) {
    if (line.empty() || line.front() != '[') return Section::None;
    constexpr std::array<Section, 8> kSections = {Section::Version, Section::AppVersion,  Section::Groups,
                                                  Section::Paths,   Section::Directories, Section::Bundles,
                                                  Section::Assets,  Section::UseBinary};
    for (std::size_t i = 0; i < Manifest::all_keys.size(); ++i)
        if (line == Manifest::all_keys[i]) return kSections[i];
    return Section::None;
}

bool IsSkipped(std::string_view line) {
    return line.empty() || line.front() == '#' || (line.size() >= 2 && line[0] == '/' && line[1] == '/');
}

bool ParseBool(std::string_view text, bool& out) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    auto equals = [text](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if ((text[i] | 0x20) != word[i]) return false;
        return true;
    };
    if (equals("true")) return out = true, true;
    if (equals("false")) return out = false, true;
    return false;
}

// Reads the file into the arena in one piece (FileLayer's general reader copies through a string
// stream; it serves the paths inside archives).
bool ReadFile(const std::string& path, StringArena& arena, std::string_view& text, std::string& error) {
    if (engine::FileLayer::IsInArchive(path)) {
        std::string content;
        if (!engine::FileLayer::ReadAll(path, content, &error)) return false;
        text = arena.Adopt(std::move(content));
        return true;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return error = path + ": cannot open file", false;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return error = path + ": cannot read file", false;
    auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size) + 1);
    if (size > 0 && std::fread(buffer.get(), 1, static_cast<std::size_t>(size), file.get()) !=
                        static_cast<std::size_t>(size))
        return error = path + ": cannot read file", false;
    text = arena.Adopt(std::move(buffer), static_cast<std::size_t>(size));
    return true;
}

// The usual path line "{id},{index},{file name}" with a plain index (digits or -1), in one pass.
// False for any other form, which the general split reads.
bool ReadPathFast(std::string_view line, std::int32_t& directory, std::string_view& fileName) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && *p != ',') ++p;
    if (p == end) return false;
    ++p;
    if (end - p >= 3 && p[0] == '-' && p[1] == '1' && p[2] == ',') {
        directory = -1;
        p += 2;
    } else if (!ReadDigits(p, end, ',', directory) || p == end) {
        return false;
    }
    const char* name = ++p;
    const auto rest = std::string_view(name, static_cast<std::size_t>(end - name));
    fileName = rest.substr(0, FindByte(rest, ','));
    return true;
}

// The usual asset line "{id},{bundle}" in one pass; false for any other form.
bool ReadAssetFast(std::string_view line, AssetInfo& asset) {
    const char* p = line.data();
    const char* end = p + line.size();
    if (!ReadDigits(p, end, ',', asset.id) || p == end) return false;
    ++p;
    return ReadDigits(p, end, ',', asset.bundle) && p == end;
}

}  // namespace

class ManifestReader {
  public:
    explicit ManifestReader(Manifest& manifest) : m(manifest) {}

    // Reads every line of `text` (a view the manifest keeps alive). Returns the first error with its
    // 1-based line number.
    std::string Read(std::string_view text, std::size_t& lineNumber);
    // StringIndex::PathHash of every path read, from the directory's hash and the file name's.
    const std::vector<std::uint64_t>& pathHashes() const { return m_pathHashes; }

  private:
    std::string ReadLine(std::string_view line);
    std::string ReadDirectory(std::string_view line);
    std::string ReadPath(std::string_view line);
    std::string ReadAsset(std::string_view line);
    std::string ReadBundle(std::string_view line);
    std::string ReadGroup(std::string_view line);

    Manifest& m;
    Section m_section = Section::None;
    std::vector<std::uint64_t> m_pathHashes;
    std::vector<std::uint64_t> m_directoryHashes;
};

std::string ManifestReader::Read(std::string_view text, std::size_t& lineNumber) {
    const char* data = text.data();
    const std::size_t n = text.size();
    std::size_t pos = 0;
    std::size_t nextLf = 0;
    bool lfKnown = false;
    // Most files have LF line ends only; the search for CR per line is needed only when one occurs.
    const bool hasCr = std::memchr(data, '\r', n) != nullptr;
    lineNumber = 0;
    while (pos < n) {
        if (!lfKnown || nextLf < pos) {
            const void* lf = std::memchr(data + pos, '\n', n - pos);
            nextLf = lf ? static_cast<const char*>(lf) - data : n;
            lfKnown = true;
        }
        std::size_t end = nextLf;
        std::size_t next = nextLf + 1;
        if (const void* cr = hasCr ? std::memchr(data + pos, '\r', nextLf - pos) : nullptr) {
            end = static_cast<const char*>(cr) - data;
            next = end + 1 == nextLf ? nextLf + 1 : end + 1;
        }
        ++lineNumber;
        const std::string_view line(data + pos, end - pos);
        pos = next;
        if (IsSkipped(line)) continue;
        if (const Section header = HeaderOf(line); header != Section::None) {
            m_section = header;
            if (header == Section::Assets) m.m_assets.reserve(m.m_assets.size() + m.m_allAssetPaths.size());
            continue;
        }
        if (auto error = ReadLine(line); !error.empty()) return error;
    }
    return {};
}

std::string ManifestReader::ReadLine(std::string_view line) {
    switch (m_section) {
        case Section::None:
            return {};
        case Section::Version:
            m.ReadVersion(line);
            return {};
        case Section::AppVersion:
            m.ReadAppVersion(line);
            return {};
        case Section::Directories:
            return ReadDirectory(line);
        case Section::Paths:
            return ReadPath(line);
        case Section::Assets:
            return ReadAsset(line);
        case Section::Bundles:
            return ReadBundle(line);
        case Section::Groups:
            return ReadGroup(line);
        case Section::UseBinary:
            if (!ParseBool(line, m.useBinary))
                return std::string("'").append(line).append("' is not True or False");
            return {};
    }
    return {};
}

// The index piece is not read: a directory's index is its position.
std::string ManifestReader::ReadDirectory(std::string_view line) {
    int piece = 0;
    while (!line.empty()) {
        const auto cut = line.find(',');
        const auto text = line.substr(0, cut);
        line = cut == std::string_view::npos ? std::string_view{} : line.substr(cut + 1);
        if (text.empty()) continue;
        if (++piece == 2) {
            m.m_directories.push_back(text);
            m_directoryHashes.push_back(StringIndex::Hash(text));
            return {};
        }
    }
    return "a directory line needs 2 fields";
}

// The path id piece is not read: a path's id is its position.
std::string ManifestReader::ReadPath(std::string_view line) {
    std::int32_t directory = 0;
    std::string_view fileName;
    if (!ReadPathFast(line, directory, fileName)) {
        std::array<std::string_view, 3> pieces;
        if (SplitInto(line, ',', pieces) < pieces.size()) return "a path line needs 3 fields";
        if (StringExtensions::IsOutOfIntRange(pieces[1]))
            return "directory index " + std::string(pieces[1]) + " is out of range";
        directory = StringExtensions::IntValue(pieces[1]);
        fileName = pieces[2];
    }
    const bool inDirectory = directory >= 0 && static_cast<std::size_t>(directory) < m.m_directories.size();
    if (inDirectory && FindByte(fileName, '/') == std::string_view::npos) {
        m.m_allAssetPaths.push_back(m.m_arena.Concat(m.m_directories[directory], '/', fileName));
        m_pathHashes.push_back(
            StringIndex::CombinePath(m_directoryHashes[directory], StringIndex::Hash(fileName)));
    } else {
        const std::string_view path =
            inDirectory ? m.m_arena.Concat(m.m_directories[directory], '/', fileName) : fileName;
        m.m_allAssetPaths.push_back(path);
        m_pathHashes.push_back(StringIndex::PathHash(path));
    }
    return {};
}

std::string ManifestReader::ReadAsset(std::string_view line) {
    AssetInfo asset;
    if (!ReadAssetFast(line, asset)) {
        std::array<std::string_view, 2> pieces;
        const std::size_t count = SplitInto(line, ',', pieces);
        for (std::size_t i = 0; i < count; ++i)
            if (StringExtensions::IsOutOfIntRange(pieces[i]))
                return "number " + std::string(pieces[i]) + " is out of range";
        asset.Deserialize(line);
    }
    if (asset.id < 0 || static_cast<std::size_t>(asset.id) >= m.m_allAssetPaths.size())
        return "path id " + std::to_string(asset.id) + " is outside the " +
               std::to_string(m.m_allAssetPaths.size()) + " paths";
    m.m_assets.push_back(asset);  // indexed by path once the file is read
    return {};
}

std::string ManifestReader::ReadBundle(std::string_view line) {
    BundleInfo bundle;
    if (auto error = bundle.Deserialize(line); !error.empty()) return error;
    m.m_nameWithBundles.Assign(bundle.name, StringIndex::Hash(bundle.name),
                               static_cast<std::int32_t>(m.m_bundles.size()), m.BundleKey());
    m.m_bundles.push_back(std::move(bundle));
    return {};
}

std::string ManifestReader::ReadGroup(std::string_view line) {
    GroupInfo group;
    if (auto error = group.Deserialize(line); !error.empty()) return error;
    if (!m.m_nameWithGroups.Assign(group.name, StringIndex::Hash(group.name),
                                   static_cast<std::int32_t>(m.m_groups.size()), m.GroupKey(), false))
        return "group '" + group.name + "' appears twice";
    m.m_groups.push_back(std::move(group));
    return {};
}

std::string Manifest::Load(const std::string& path) {
    engine::EngineLog::Log("Manifest.Load->" + path);
    Clear();
    if (!engine::FileLayer::Exists(path)) return {};
    std::string_view text;
    std::string error;
    if (!ReadFile(path, m_arena, text, error)) return error;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    std::size_t lineNumber = 0;
    ManifestReader reader(*this);
    error = reader.Read(text, lineNumber);
    IndexAssets(reader.pathHashes());
    if (!error.empty()) return path + ":" + std::to_string(lineNumber) + ": " + error;
    if (onReadAsset)
        for (const auto& asset : m_assets) onReadAsset(m_allAssetPaths[asset.id]);
    return {};
}

}  // namespace Strata
