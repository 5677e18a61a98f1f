// Manifest::Save, SaveVersion and Pack: the content build's side of the manifest. Save builds the
// directory table and the encoded path lines in locals, so the manifest stays usable after saving.
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "assets/logger.h"
#include "assets/manifest.h"
#include "assets/string_extensions.h"
#include "assets/utility.h"

namespace Strata {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The line end is part of the saved bytes, so the same manifest has a different length and CRC on
// Windows than elsewhere.
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

// Splits at the last "/" or "\": {folder, file name}; the folder is empty for a bare name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return {{}, path};
    return {path.substr(0, cut), path.substr(cut + 1)};
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A text that starts a line would read back as a comment, an empty line or a header.
bool ReadsAsSomethingElse(std::string_view text) {
    if (text.starts_with("#") || text.starts_with("//")) return true;
    for (const auto key : Manifest::all_keys)
        if (text == key) return true;
    return false;
}

// A comma would shift the fields that follow and a line break would split the record, since
// nothing is escaped on writing. An empty result means neither was found.
std::string CheckField(std::string_view what, std::string_view text) {
    if (text.find(',') != std::string_view::npos || HasLineBreak(text))
        return std::string(what) + " '" + std::string(text) + "' contains a ',' or a line break";
    return {};
}

// Collects the manifest in memory, so the file is written in one go once the text is complete. End
// adds the blank line that closes a section.
class TextWriter {
  public:
    void Line(std::string_view text) {
        m_text += text;
        m_text += kLineEnd;
    }
    void Section(std::string_view header) { Line(header); }
    void End() { m_text += kLineEnd; }
    const std::string& text() const { return m_text; }

  private:
    std::string m_text;
};

std::string WriteFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return path + ": cannot create file";
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) return path + ": cannot write file";
    return {};
}

std::string RemoveFile(const std::string& path) {
    std::error_code ec;
    // remove does not set `ec` for a file that is not there, so a first save passes.
    fs::remove(path, ec);
    return ec ? path + ": cannot delete file: " + ec.message() : std::string();
}

std::string CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return ec ? "cannot copy " + from + " to " + to + ": " + ec.message() : std::string();
}

// Writes seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02. The do loop gives 0 its one byte.
void PutVarint(std::string& out, std::uint64_t value) {
    do {
        auto byte = static_cast<char>(value & 0x7F);
        value >>= 7;
        if (value) byte = static_cast<char>(byte | 0x80);
        out += byte;
    } while (value);
}

// The width comes from T, so changing the type of a record field changes the pack format.
template <class T>
void PutLittleEndian(std::string& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Copies the bundle file into the pack; its length must be the size its record states.
std::string AppendBundle(std::ofstream& pack, const std::string& file, const BundleInfo& bundle) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return file + ": cannot open bundle file";
    // Header of one bundle: name length as varint, name, crc, size. A name of 2 bytes makes 1 + 2
    // + 4 + 8 = 15 bytes before the content.
    std::string header;
    PutVarint(header, bundle.name.size());
    header += bundle.name;
    PutLittleEndian(header, bundle.crc);
    PutLittleEndian(header, bundle.size);
    pack.write(header.data(), static_cast<std::streamsize>(header.size()));
    char chunk[64 * 1024];
    std::uint64_t copied = 0;
    // The last read usually comes up short and fails the stream, so gcount decides: 100000 bytes
    // arrive as 65536 and 34464.
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = in.gcount();
        if (got <= 0) break;
        copied += static_cast<std::uint64_t>(got);
        // Surplus bytes are not written; `copied` now exceeds the stated size and the comparison
        // after the loop reports it.
        if (copied > bundle.size) break;
        pack.write(chunk, got);
    }
    if (in.bad()) return file + ": cannot read bundle file";
    if (copied != bundle.size)
        return file + ": the bundle file does not have the " + std::to_string(bundle.size) +
               " bytes its record states";
    return {};
}

}  // namespace

// Writes the bundle files one after another, in m_bundles order, into a single file in `dir`. The
// first error ends the loop and is the one returned.
std::string Manifest::Pack(const std::string& dir) const {
    const std::string target = dir + "/" + GetBinary();
    if (auto error = RemoveFile(target); !error.empty()) return error;
    std::string error;
    {
        std::ofstream pack(target, std::ios::binary | std::ios::trunc);
        if (!pack) return target + ": cannot create file";
        for (const auto& bundle : m_bundles) {
            if (!Utility::IsSafeRelativePath(bundle.name)) {
                error = "bundle name '" + bundle.name + "' leaves the bundle folder";
                break;
            }
            error = AppendBundle(pack, dir + "/" + bundle.name, bundle);
            if (!error.empty()) break;
        }
        // Write errors stay set on the stream and close flushes what is still buffered, so one
        // test after it covers the writes above.
        pack.close();
        if (error.empty() && !pack) error = target + ": cannot write file";
    }
    // A pack cut short would mislead the reader, which walks it by the recorded sizes.
    if (!error.empty()) RemoveFile(target);
    return error;
}

// Checks the texts before touching the disk, then removes the old manifest, writes the pack if
// wanted, the manifest and finally the version files. A failure part way can leave earlier steps
// done.
SaveResult Manifest::Save(const std::string& path) const {
    if (HasLineBreak(appVersion) || ReadsAsSomethingElse(appVersion))
        return {{}, "app version '" + appVersion + "' cannot be written as a manifest line"};
    for (const auto& p : allAssetPaths())
        if (auto error = CheckField("asset path", p); !error.empty()) return {{}, error};
    for (const auto& bundle : m_bundles)
        if (auto error = CheckField("bundle name", bundle.name); !error.empty()) return {{}, error};
    // A group name opens its line, unlike paths and bundle names, which follow an id; hence the
    // second check.
    for (const auto& group : m_groups) {
        if (auto error = CheckField("group name", group.name); !error.empty()) return {{}, error};
        if (ReadsAsSomethingElse(group.name))
            return {{}, "group name '" + group.name + "' reads as another line"};
    }

    if (auto error = RemoveFile(path); !error.empty()) return {{}, error};
    if (useBinary) {
        const auto folder = SplitPath(path).first;
        // Pack puts a "/" after the folder, so an empty one would point at the root.
        if (auto error = Pack(folder.empty() ? "." : folder); !error.empty()) return {{}, error};
    }

    TextWriter w;
    w.Section(key_version);
    w.Line(std::to_string(version));
    w.End();
    w.Section(key_app_version);
    w.Line(appVersion);
    w.End();

    // Directory table in order of first use; each path becomes "{id},{directory index},{file name}".
    std::vector<std::string> pathLines;
    pathLines.reserve(m_paths.size());
    std::unordered_map<std::string, int> directoryIndex;
    w.Section(key_directories);
    // One pass fills two sections: directory rows go straight out, path rows wait because they
    // come after the table. "ui/a.png", "ui/b.png" and "c.txt" give the row "0,ui" and the paths
    // "0,0,a.png", "1,0,b.png" and "2,-1,c.txt".
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        std::string p = AssetPath(i);
        for (auto& c : p)
            if (c == '\\') c = '/';
        const auto cut = p.rfind('/');
        const std::string directory = cut == std::string::npos ? std::string() : p.substr(0, cut);
        const std::string fileName = cut == std::string::npos ? p : p.substr(cut + 1);
        int index = -1;
        if (!directory.empty()) {
            // The map size is taken before the insertion, so a new directory gets the next free
            // index and a known one keeps its own.
            const auto [it, added] =
                directoryIndex.emplace(directory, static_cast<int>(directoryIndex.size()));
            index = it->second;
            if (added) w.Line(std::to_string(index) + "," + directory);
        }
        pathLines.push_back(std::to_string(i) + "," + std::to_string(index) + "," + fileName);
    }
    w.End();
    w.Section(key_paths);
    for (const auto& line : pathLines) w.Line(line);
    w.End();
    w.Section(key_assets);
    for (const auto& asset : m_assets) w.Line(asset.Serialize());
    w.End();
    w.Section(key_bundles);
    for (const auto& bundle : m_bundles) w.Line(bundle.Serialize());
    w.End();
    w.Section(key_groups);
    for (const auto& group : m_groups) w.Line(group.Serialize());
    w.Section(key_use_binary);
    w.Line(useBinary ? "True" : "False");
    w.End();

    if (auto error = WriteFile(path, w.text()); !error.empty()) return {{}, error};
    // SaveVersion measures the file on disk, so it must come after the write.
    return SaveVersion(path);
}

// Writes the version file, then copies it and the manifest under a name that carries the CRC: "m"
// with CRC 77 gives "m_77".
SaveResult Manifest::SaveVersion(const std::string& path) const {
    const auto [folder, fileName] = SplitPath(path);
    std::error_code ec;
    const auto length = fs::file_size(path, ec);
    if (ec) return {{}, path + ": cannot read manifest file: " + ec.message()};
    const std::uint32_t crc = Utility::ComputeCRC32(path);

    const std::string versionPath = JoinPath(folder, GetVersionFile(fileName));
    if (fs::exists(versionPath, ec)) {
        std::ifstream old(versionPath, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
        // Closed before RemoveFile, since Windows does not delete a file held open this way.
        old.close();
        std::array<std::string_view, 3> fields;
        // A matching CRC is just logged; the files are written again either way.
        if (SplitInto(text, ',', fields) == 3 && StringExtensions::UIntValue(fields[2]) == crc)
            Logger::I("Version not changed.");
        if (auto error = RemoveFile(versionPath); !error.empty()) return {{}, error};
    }

    SaveResult result;
    result.versionedName = fileName + "_" + std::to_string(crc);
    const std::string line =
        std::to_string(version) + "," + std::to_string(length) + "," + std::to_string(crc);
    if (auto error = WriteFile(versionPath, line); !error.empty()) return {{}, error};
    if (auto error = CopyFile(versionPath, JoinPath(folder, GetVersionFile(result.versionedName)));
        !error.empty())
        return {{}, error};
    if (auto error = CopyFile(path, JoinPath(folder, result.versionedName)); !error.empty())
        return {{}, error};
    // The versioned name reaches the caller only when both copies succeeded.
    return result;
}

}  // namespace Strata
