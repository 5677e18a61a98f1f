// Manifest::Load: reads the whole file into one buffer and, line by line, moves the directory and file
// names to its front; what follows them is given back at the end. A path is kept as a directory index
// and a file name. No allocation per line but for the bundle and group records.
#include <algorithm>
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

// Reads the file into the manifest's text in one piece (FileLayer's general reader copies through a
// string stream; it serves the paths inside archives).
bool ReadFile(const std::string& path, ManifestText& out, std::string_view& text, std::string& error) {
    if (engine::FileLayer::IsInArchive(path)) {
        std::string content;
        if (!engine::FileLayer::ReadAll(path, content, &error)) return false;
        char* buffer = out.Reset(content.size());
        if (!buffer) return error = path + ": the file is too large", false;
        if (!content.empty()) std::memcpy(buffer, content.data(), content.size());
        text = {buffer, content.size()};
        return true;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return error = path + ": cannot open file", false;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return error = path + ": cannot read file", false;
    char* buffer = out.Reset(static_cast<std::size_t>(size));
    if (!buffer) return error = path + ": the file is too large", false;
    if (size > 0 &&
        std::fread(buffer, 1, static_cast<std::size_t>(size), file.get()) != static_cast<std::size_t>(size))
        return error = path + ": cannot read file", false;
    text = {buffer, static_cast<std::size_t>(size)};
    return true;
}

// Lines from the start of `rest` up to the next line that starts with "[": room to reserve for a
// section (an estimate: a data line may start with "[", a file may end lines with CR only).
std::size_t LinesBeforeNextHeader(std::string_view rest) {
    std::size_t end = 0;
    while ((end = rest.find('[', end)) != std::string_view::npos) {
        if (end == 0 || rest[end - 1] == '\n') break;
        ++end;
    }
    if (end == std::string_view::npos) end = rest.size();
    return CountByte(rest.substr(0, end), '\n') + 1;
}

// Room for `more` elements; grows at least twice over, so repeated headers cost no more than growth.
template <class T>
void ReserveMore(std::vector<T>& v, std::size_t more) {
    if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, v.capacity() * 2));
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

    // Reads every line of `text`, which lies in the manifest's text buffer. Returns the first error with
    // its 1-based line number.
    std::string Read(std::string_view text, std::size_t& lineNumber);
    // StringIndex::Tag of the PathHash of every path read, from the directory's hash and the file name's.
    const std::vector<std::uint32_t>& pathTags() const { return m_pathTags; }

  private:
    // Each reader takes one data line of its section; false with m_error set on a line it refuses.
    bool ReadLine(std::string_view line);
    bool ReadDirectory(std::string_view line);
    bool ReadPath(std::string_view line);
    bool ReadAsset(std::string_view line);
    bool ReadBundle(std::string_view line);
    bool ReadGroup(std::string_view line);
    void AddPath(std::int32_t directory, std::string_view fileName);
    // The usual lines of the two large sections, read straight from the bytes at `p`: the end of the line
    // comes out of the parse. Null, with nothing read, for any other line (the general reader takes it).
    const char* ReadUsualPath(const char* p, const char* end);
    const char* ReadUsualAsset(const char* p, const char* end);
    bool Fail(std::string error) {
        m_error = std::move(error);
        return false;
    }
    void ReserveSection(Section section, std::string_view rest);

    Manifest& m;
    Section m_section = Section::None;
    std::string m_error;
    std::vector<std::uint32_t> m_pathTags;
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
        if (!hasCr && (m_section == Section::Paths || m_section == Section::Assets)) {
            const char* after = m_section == Section::Paths ? ReadUsualPath(data + pos, data + n)
                                                            : ReadUsualAsset(data + pos, data + n);
            if (after) {
                ++lineNumber;
                pos = static_cast<std::size_t>(after - data);
                continue;
            }
        }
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
            ReserveSection(header, text.substr(std::min(pos, n)));
            continue;
        }
        if (!ReadLine(line)) return m_error;
    }
    return {};
}

void ManifestReader::ReserveSection(Section section, std::string_view rest) {
    switch (section) {
        case Section::Directories: {
            const std::size_t lines = LinesBeforeNextHeader(rest);
            ReserveMore(m.m_directories, lines);
            ReserveMore(m_directoryHashes, lines);
            return;
        }
        case Section::Paths: {
            const std::size_t lines = LinesBeforeNextHeader(rest);
            ReserveMore(m.m_paths, lines);
            ReserveMore(m_pathTags, lines);
            return;
        }
        case Section::Assets:
            // One record per path, as the writer makes it: no need to count.
            ReserveMore(m.m_assets, m.m_paths.size());
            return;
        case Section::Bundles: {
            const std::size_t lines = LinesBeforeNextHeader(rest);
            ReserveMore(m.m_bundles, lines);
            m.m_nameWithBundles.Reserve(m.m_bundles.size() + lines);
            return;
        }
        default:
            return;
    }
}

bool ManifestReader::ReadLine(std::string_view line) {
    switch (m_section) {
        case Section::None:
            return true;
        case Section::Version:
            m.ReadVersion(line);
            return true;
        case Section::AppVersion:
            m.ReadAppVersion(line);
            return true;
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
            return ParseBool(line, m.useBinary) ||
                   Fail(std::string("'").append(line).append("' is not True or False"));
    }
    return true;
}

// The index piece is not read: a directory's index is its position.
bool ManifestReader::ReadDirectory(std::string_view line) {
    int piece = 0;
    while (!line.empty()) {
        const auto cut = line.find(',');
        const auto text = line.substr(0, cut);
        line = cut == std::string_view::npos ? std::string_view{} : line.substr(cut + 1);
        if (text.empty()) continue;
        if (++piece == 2) {
            m_directoryHashes.push_back(StringIndex::Hash(text));
            m.m_directories.push_back(m.m_text.Keep(text));
            return true;
        }
    }
    return Fail("a directory line needs 2 fields");
}

// The path id piece is not read: a path's id is its position.
bool ManifestReader::ReadPath(std::string_view line) {
    std::int32_t directory = 0;
    std::string_view fileName;
    if (!ReadPathFast(line, directory, fileName)) {
        std::array<std::string_view, 3> pieces;
        if (SplitInto(line, ',', pieces) < pieces.size()) return Fail("a path line needs 3 fields");
        if (StringExtensions::IsOutOfIntRange(pieces[1]))
            return Fail("directory index " + std::string(pieces[1]) + " is out of range");
        directory = StringExtensions::IntValue(pieces[1]);
        fileName = pieces[2];
    }
    AddPath(directory, fileName);
    return true;
}

const char* ManifestReader::ReadUsualPath(const char* p, const char* end) {
    std::int32_t pathId = 0;  // not read: a path's id is its position
    if (!ReadDigits(p, end, ',', pathId) || p == end) return nullptr;
    ++p;
    std::int32_t directory = -1;
    if (end - p >= 3 && p[0] == '-' && p[1] == '1' && p[2] == ',')
        p += 2;
    else if (!ReadDigits(p, end, ',', directory) || p == end)
        return nullptr;
    const std::string_view rest(p + 1, static_cast<std::size_t>(end - p - 1));
    const std::size_t stop = FindEither(rest, '\n', ',');
    if (stop != std::string_view::npos && rest[stop] != '\n') return nullptr;
    const std::string_view fileName = rest.substr(0, stop);
    AddPath(directory, fileName);
    return stop == std::string_view::npos ? end : rest.data() + stop + 1;
}

const char* ManifestReader::ReadUsualAsset(const char* p, const char* end) {
    std::int32_t id = 0;
    std::int32_t bundle = 0;
    if (!ReadDigits(p, end, ',', id) || p == end) return nullptr;
    ++p;
    if (!ReadDigits(p, end, '\n', bundle) || static_cast<std::size_t>(id) >= m.m_paths.size()) return nullptr;
    m.m_assets.emplace_back(bundle, id);
    return p == end ? end : p + 1;
}

void ManifestReader::AddPath(std::int32_t directory, std::string_view fileName) {
    const bool inDirectory = directory >= 0 && static_cast<std::size_t>(directory) < m.m_directories.size();
    if (!inDirectory) {
        m_pathTags.push_back(StringIndex::Tag(StringIndex::PathHash(fileName)));
        m.m_paths.push_back({m.m_text.Keep(fileName), -1});
    } else if (FindByte(fileName, '/') == std::string_view::npos) {
        m_pathTags.push_back(StringIndex::Tag(
            StringIndex::CombinePath(m_directoryHashes[directory], StringIndex::Hash(fileName))));
        m.m_paths.push_back({m.m_text.Keep(fileName), directory});
    } else {
        // The last "/" lies in the file name: the hash is the one of the joined path.
        std::string path(m.m_text.View(m.m_directories[directory]));
        path.append("/").append(fileName);
        m_pathTags.push_back(StringIndex::Tag(StringIndex::PathHash(path)));
        m.m_paths.push_back({m.m_text.Keep(fileName), directory});
    }
}

bool ManifestReader::ReadAsset(std::string_view line) {
    AssetInfo& asset = m.m_assets.emplace_back();
    if (!ReadAssetFast(line, asset)) {
        std::array<std::string_view, 2> pieces;
        const std::size_t count = SplitInto(line, ',', pieces);
        for (std::size_t i = 0; i < count; ++i)
            if (StringExtensions::IsOutOfIntRange(pieces[i])) {
                m.m_assets.pop_back();
                return Fail("number " + std::string(pieces[i]) + " is out of range");
            }
        asset.Deserialize(line);
    }
    if (asset.id < 0 || static_cast<std::size_t>(asset.id) >= m.m_paths.size()) {
        const std::int32_t id = asset.id;
        m.m_assets.pop_back();
        return Fail("path id " + std::to_string(id) + " is outside the " + std::to_string(m.m_paths.size()) +
                    " paths");
    }
    return true;  // indexed by path once the file is read
}

bool ManifestReader::ReadBundle(std::string_view line) {
    BundleInfo& bundle = m.m_bundles.emplace_back();
    if (auto error = bundle.Deserialize(line); !error.empty()) {
        m.m_bundles.pop_back();
        return Fail(std::move(error));
    }
    const auto position = static_cast<std::int32_t>(m.m_bundles.size() - 1);
    m.m_nameWithBundles.Assign(bundle.name, StringIndex::Hash(bundle.name), position, m.BundleKey());
    return true;
}

bool ManifestReader::ReadGroup(std::string_view line) {
    GroupInfo group;
    if (auto error = group.Deserialize(line); !error.empty()) return Fail(std::move(error));
    if (!m.m_nameWithGroups.Assign(group.name, StringIndex::Hash(group.name),
                                   static_cast<std::int32_t>(m.m_groups.size()), m.GroupKey(), false))
        return Fail("group '" + group.name + "' appears twice");
    m.m_groups.push_back(std::move(group));
    return true;
}

std::string Manifest::Load(const std::string& path) {
    engine::EngineLog::Log("Manifest.Load->" + path);
    Clear();
    if (!engine::FileLayer::Exists(path)) return {};
    std::string_view text;
    std::string error;
    if (!ReadFile(path, m_text, text, error)) return error;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    std::size_t lineNumber = 0;
    ManifestReader reader(*this);
    error = reader.Read(text, lineNumber);
    m_text.ShrinkToFit();
    IndexAssets(reader.pathTags());
    if (!error.empty()) return path + ":" + std::to_string(lineNumber) + ": " + error;
    if (onReadAsset) {
        std::string assetPath;
        for (const auto& asset : m_assets) {
            assetPath.clear();
            AppendAssetPath(asset.id, assetPath);
            onReadAsset(assetPath);
        }
    }
    return {};
}

}  // namespace Strata
