// Index:
//   [SECTION] Zip stream reader: walks local headers front to back (ParseZipStream)
//   [SECTION] Unzipping through libzip (UnZipFileByte, UnZipFile)
//   [SECTION] Zipping through libzip (ZipFile, CreateZipFiles)
#include "assets/zip_utility.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "engine/engine_log.h"

namespace ResManager {
namespace fs = std::filesystem;
namespace {

// [SECTION] Zip stream reader -----------------------------------------------------------------------

constexpr std::uint32_t kLocalHeader = 0x04034b50;
// U32 reads little-endian, so the bytes 50 4b 01 02 in the archive compare equal to 0x02014b50.
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentral = 0x06054b50;
constexpr std::uint32_t kZip64EndOfCentral = 0x06064b50;
constexpr std::uint32_t kDataDescriptor = 0x08074b50;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
// With this flag the CRC and sizes follow the content in a data descriptor, and the header fields
// are not final.
constexpr std::uint16_t kFlagDescriptor = 0x0008;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// The fixed part of a local header; the name and the extra field follow it with lengths of their
// own.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint32_t kZip64Marker = 0xffffffffu;

// Filled by NextEntry from the local header. When kFlagDescriptor is set, ReadDescriptor later
// overwrites the CRC and both sizes, so they can be relied on only after ReadContent has returned
// true. `zip64` also sets the width of the descriptor's sizes.
struct LocalEntry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    bool zip64 = false;
};

using Sink = std::function<void(std::string_view)>;

// Reads an archive the way it arrives over a stream, through its local headers, so that the entries in
// front of a damage (a cut-off download, a bad byte) are still delivered. The central directory ends it.
class ZipStreamReader {
  public:
    // Only a view is kept, so the archive bytes must outlive the reader.
    explicit ZipStreamReader(std::string_view data) : m_data(data) {}

    // Reads the next local header. False at the central directory, or with `error` set at damage.
    bool NextEntry(LocalEntry& entry, std::string& error) {
        // The position must be at a header. NextEntry stops in front of the content and only
        // ReadContent moves past it, so each successful call needs a ReadContent before the next
        // one. Lengths are checked first because U16, U32 and U64 do no bounds check.
        if (Remaining() < 4) return Fail(error, "unexpected end of the archive");
        const std::uint32_t signature = U32(m_pos);
        // `error` stays untouched here; that is how ParseZipStream tells the regular end from
        // damage.
        if (signature == kCentralHeader || signature == kEndOfCentral || signature == kZip64EndOfCentral)
            return false;
        if (signature != kLocalHeader) return Fail(error, "wrong local header signature");
        if (Remaining() < kLocalHeaderSize) return Fail(error, "unexpected end of a local header");
        // Clears what the previous entry left behind, above all `zip64`, which the extra field can
        // only switch on.
        entry = LocalEntry{};
        entry.flags = U16(m_pos + 6);
        entry.method = U16(m_pos + 8);
        entry.crc = U32(m_pos + 14);
        entry.compressedSize = U32(m_pos + 18);
        entry.size = U32(m_pos + 22);
        const std::size_t nameLength = U16(m_pos + 26);
        const std::size_t extraLength = U16(m_pos + 28);
        m_pos += kLocalHeaderSize;
        // Both lengths come from 16-bit fields, so their sum cannot overflow; it is checked before
        // the name and the extra field are read.
        if (Remaining() < nameLength + extraLength) return Fail(error, "unexpected end of a local header");
        entry.name = std::string(m_data.substr(m_pos, nameLength));
        ReadZip64Sizes(m_data.substr(m_pos + nameLength, extraLength), entry);
        m_pos += nameLength + extraLength;
        if (entry.flags & kFlagEncrypted) return Fail(error, "entry " + entry.name + " is encrypted");
        if (entry.method != kStored && entry.method != kDeflated)
            return Fail(error,
                        "entry " + entry.name + " uses compression method " + std::to_string(entry.method));
        // Deflate data marks its own end, but stored bytes do not. Without a size in the header
        // there is no telling where a stored entry stops.
        if (entry.method == kStored && (entry.flags & kFlagDescriptor))
            return Fail(error, "stored entry " + entry.name + " has no size in its header");
        return true;
    }

    // Passes the entry's content to `sink` in pieces, then checks its length and CRC.
    bool ReadContent(LocalEntry& entry, const Sink& sink, std::string& error) {
        std::uint64_t consumed = 0, produced = 0;
        uLong crc = crc32(0, nullptr, 0);
        // Count and CRC are taken from the very pieces the sink receives. No piece is longer than
        // kUnzipPiece, which the narrowing to uInt relies on.
        const Sink counted = [&](std::string_view piece) {
            produced += piece.size();
            crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
            sink(piece);
        };
        const bool ok = entry.method == kStored ? CopyStored(entry, counted, consumed, error)
                                                : Inflate(entry, counted, consumed, error);
        if (!ok) return false;
        // Advances by the bytes really used, not by the header's size, which may be unknown; a
        // data descriptor starts exactly here.
        m_pos += consumed;
        if ((entry.flags & kFlagDescriptor) && !ReadDescriptor(entry, error)) return false;
        // Has to follow ReadDescriptor, which may have just supplied the values compared here. A
        // header that promises 100 bytes fails if the deflate stream ends after 90. The sink has
        // already received the content by then, so a false result does not take it back.
        if (consumed != entry.compressedSize || produced != entry.size)
            return Fail(error, "entry " + entry.name + " has a wrong length");
        if (crc != entry.crc) return Fail(error, "entry " + entry.name + " fails its CRC check");
        return true;
    }

  private:
    std::size_t Remaining() const { return m_data.size() - m_pos; }
    std::uint16_t U16(std::size_t at) const {
        // The casts to unsigned char prevent sign extension: a byte 0xff held in a signed char
        // would otherwise set all the upper bits. The bytes 50 4b give 0x4b50, whatever the
        // alignment or byte order of the machine.
        return static_cast<std::uint16_t>(static_cast<unsigned char>(m_data[at]) |
                                          static_cast<unsigned char>(m_data[at + 1]) << 8);
    }
    std::uint32_t U32(std::size_t at) const {
        // The upper half is widened before the shift; as a plain int its top bit would be shifted
        // into the sign.
        return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
    }
    std::uint64_t U64(std::size_t at) const {
        return U32(at) | static_cast<std::uint64_t>(U32(at + 4)) << 32;
    }
    static bool Fail(std::string& error, std::string text) {
        error = std::move(text);
        return false;
    }

    // A zip64 extra field carries the sizes whose header fields read 0xffffffff, size first.
    void ReadZip64Sizes(std::string_view extra, LocalEntry& entry) const {
        // Turns the view back into an offset for U16 and U64, so `extra` must be a part of
        // `m_data`.
        const std::size_t base = static_cast<std::size_t>(extra.data() - m_data.data());
        for (std::size_t at = 0; at + 4 <= extra.size();) {
            const std::uint16_t id = U16(base + at);
            const std::size_t length = U16(base + at + 2);
            // A record that overruns the extra field ends the search without an error, and the
            // sizes found so far stand.
            if (at + 4 + length > extra.size()) return;
            if (id == 0x0001) {
                // Set by the mere presence of the record, even if no size is taken from it,
                // because ReadDescriptor then expects 8-byte sizes.
                entry.zip64 = true;
                std::size_t field = base + at + 4;
                const std::size_t end = field + length;
                // A size is present only if its header field holds the marker. With both marked,
                // the size is at offset 4 of the record and the compressed size at 12; with only
                // the compressed size marked, that one is at 4.
                if (entry.size == kZip64Marker && field + 8 <= end) entry.size = U64(field), field += 8;
                if (entry.compressedSize == kZip64Marker && field + 8 <= end)
                    entry.compressedSize = U64(field);
            }
            at += 4 + length;
        }
    }

    bool CopyStored(const LocalEntry& entry, const Sink& sink, std::uint64_t& consumed, std::string& error) {
        // Limited to what is left, so a cut-off entry still delivers its remaining bytes before
        // the error. The comparison is made in 64 bits because a zip64 size may exceed size_t.
        const std::size_t available =
            static_cast<std::size_t>(std::min<std::uint64_t>(entry.compressedSize, Remaining()));
        for (std::size_t at = 0; at < available; at += ZipUtility::kUnzipPiece)
            sink(m_data.substr(m_pos + at, std::min(ZipUtility::kUnzipPiece, available - at)));
        consumed = available;
        if (available < entry.compressedSize) return Fail(error, "entry " + entry.name + " is cut off");
        return true;
    }

    bool Inflate(const LocalEntry& entry, const Sink& sink, std::uint64_t& consumed, std::string& error) {
        std::string_view input = m_data.substr(m_pos);
        // A known size keeps the decoder from reading into the next header. With a descriptor the
        // size is not known yet, so all the remaining bytes are offered and the decoder finds the
        // end itself.
        if (!(entry.flags & kFlagDescriptor) && entry.compressedSize < input.size())
            input = input.substr(0, static_cast<std::size_t>(entry.compressedSize));
        z_stream zs{};
        // Negative window bits select raw deflate: zip entries carry no zlib header or checksum.
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Fail(error, "cannot start the deflate decoder");
        // Calls inflateEnd on every way out of the loop. The struct itself lives on the stack and
        // is not freed.
        const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&zs, inflateEnd);
        char piece[ZipUtility::kUnzipPiece];
        std::size_t fed = 0;
        for (;;) {
            // avail_in is only a uInt, so a larger input is handed over in several chunks, each
            // once the last is used up. The const_cast is needed because next_in may be declared
            // without const; inflate does not write to its input.
            if (zs.avail_in == 0 && fed < input.size()) {
                const std::size_t chunk = std::min<std::size_t>(input.size() - fed, UINT_MAX);
                zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + fed));
                zs.avail_in = static_cast<uInt>(chunk);
                fed += chunk;
            }
            zs.next_out = reinterpret_cast<Bytef*>(piece);
            zs.avail_out = sizeof piece;
            const int result = inflate(&zs, Z_NO_FLUSH);
            const std::size_t made = sizeof piece - zs.avail_out;
            // Delivered before the result is looked at, so the last piece of a stream and the
            // output in front of a damage both reach the sink.
            if (made > 0) sink(std::string_view(piece, made));
            // Bytes handed over minus bytes not yet read: with 500 fed and 380 left, the stream
            // took 120, and the next record starts there.
            consumed = fed - zs.avail_in;
            if (result == Z_STREAM_END) return true;
            // Z_BUF_ERROR only says that no progress was possible. It means a cut-off entry when
            // there is no input left to give; otherwise the loop goes on.
            if (result == Z_BUF_ERROR && zs.avail_in == 0 && fed == input.size())
                return Fail(error, "entry " + entry.name + " is cut off");
            if (result != Z_OK && result != Z_BUF_ERROR)
                return Fail(error, "entry " + entry.name + " holds damaged deflate data");
        }
    }

    bool ReadDescriptor(LocalEntry& entry, std::string& error) {
        // The format makes this signature optional, so it is skipped only when present.
        if (Remaining() >= 4 && U32(m_pos) == kDataDescriptor) m_pos += 4;
        // After the signature come a 4-byte CRC and two sizes, the compressed one first: 12 bytes
        // in all, or 20 with zip64.
        const std::size_t sizeBytes = entry.zip64 ? 8 : 4;
        if (Remaining() < 4 + 2 * sizeBytes) return Fail(error, "unexpected end of a data descriptor");
        entry.crc = U32(m_pos);
        entry.compressedSize = entry.zip64 ? U64(m_pos + 4) : U32(m_pos + 4);
        entry.size = entry.zip64 ? U64(m_pos + 4 + sizeBytes) : U32(m_pos + 4 + sizeBytes);
        m_pos += 4 + 2 * sizeBytes;
        return true;
    }

    std::string_view m_data;
    // Never exceeds m_data.size(): each advance is checked against Remaining() first or bounded by
    // it. Remaining() subtracts unsigned values and would wrap to a huge number otherwise.
    std::size_t m_pos = 0;
};

// [SECTION] Unzipping through libzip --------------------------------------------------------------------

struct ArchiveCloser {
    // Closes without writing anything back, which is enough for the archives held here, as they
    // are opened read-only.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied to a string before zip_error_fini releases the text it may point to.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

Archive OpenBuffer(std::string_view bytes, std::string& error) {
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 tells libzip not to free the buffer. It does not copy it either, so `bytes` must stay
    // alive until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &ze) : nullptr;
    if (!archive) {
        error = zip_error_strerror(&ze);
        // An opened archive owns its source; after a failed open it still belongs to this
        // function.
        if (source) zip_source_free(source);
    }
    zip_error_fini(&ze);
    return Archive(archive);
}

Archive OpenFile(const std::string& path, std::string& error) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) error = path + ": " + ZipErrorText(code);
    return Archive(archive);
}

// Writes entry `index` to `target` in pieces; a failure removes the partly written file.
bool WriteEntry(zip_t* archive, zip_uint64_t index, const std::string& name, const fs::path& target,
                std::string& error) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) {
        error = name + ": " + zip_strerror(archive);
        return false;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    // A file that cannot be opened skips the loop but still passes through the common end, where
    // the entry is closed.
    bool ok = static_cast<bool>(out);
    if (!ok) error = target.string() + ": cannot write the file";
    char piece[ZipUtility::kUnzipPiece];
    while (ok) {
        const zip_int64_t got = zip_fread(file, piece, sizeof piece);
        if (got == 0) break;
        if (got < 0) {
            error = name + ": " + zip_file_strerror(file);
            ok = false;
        } else if (!out.write(piece, got)) {
            error = target.string() + ": cannot write the file";
            ok = false;
        }
    }
    zip_fclose(file);
    // Closing flushes the stream's buffer, so a full disk may show only now; hence the second
    // check of `out`.
    out.close();
    if (ok && !out) {
        error = target.string() + ": cannot write the file";
        ok = false;
    }
    if (!ok) {
        // Uses its own error code, so the message about the first failure is kept.
        std::error_code ec;
        fs::remove(target, ec);
    }
    return ok;
}

// Unpacks every named entry under `folder`. Stops with `error` at the first failure; entries with names
// that would leave the folder are skipped with a logged error and counted in `skipped`.
bool UnpackArchive(zip_t* archive, const fs::path& folder, const std::string& suffix, int& skipped,
                   std::string& error) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw || !*raw) continue;
        std::string name = raw;
        // The folder test and the name check below know only '/'. An entry "a\b\" becomes "a/b/"
        // and is recognised as a folder.
        std::replace(name.begin(), name.end(), '\\', '/');
        const bool isFolder = name.ends_with('/');
        // The suffix goes on files only. The check below gets the name as it will be written,
        // suffix included.
        const std::string relative = isFolder ? name : name + suffix;
        if (!ZipUtility::IsSafeEntryName(relative)) {
            engine::EngineLog::Error("UnZipFile skips an entry outside the target folder: " + name);
            ++skipped;
            continue;
        }
        const fs::path target = folder / fs::path(relative);
        std::error_code ec;
        // An archive need not list its folders, so a file's parent folder is created from its own
        // path.
        fs::create_directories(isFolder ? target : target.parent_path(), ec);
        if (ec) {
            error = target.string() + ": " + ec.message();
            return false;
        }
        if (!isFolder && !WriteEntry(archive, static_cast<zip_uint64_t>(i), name, target, error))
            return false;
    }
    return true;
}

// Creates `folder` if needed and unpacks `archive` into it.
bool UnpackInto(zip_t* archive, const std::string& folder, const std::string& suffix, int& skipped,
                std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    return UnpackArchive(archive, folder, suffix, skipped, error);
}

// [SECTION] Zipping through libzip ----------------------------------------------------------------------

struct ZipSource {
    std::string path;
    std::string entryName;
};

std::string FileNameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

bool AddFile(zip_t* archive, const ZipSource& file, int level, std::string& error) {
    std::error_code ec;
    // Checked here because libzip reads the content only in zip_close, where an error could no
    // longer be tied to this file. It also refuses folders.
    if (!fs::is_regular_file(file.path, ec)) {
        error = file.path + ": no such file";
        return false;
    }
    zip_source_t* source = zip_source_file(archive, file.path.c_str(), 0, -1);
    const zip_int64_t index =
        source ? zip_file_add(archive, file.entryName.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // zip_file_add takes over the source only when it succeeds.
        if (source) zip_source_free(source);
        error = file.path + ": " + zip_strerror(archive);
        return false;
    }
    const auto at = static_cast<zip_uint64_t>(index);
    // For libzip a deflate level of 0 means the default level, so no compression has to be asked
    // for as the store method.
    const zip_int32_t method = level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(archive, at, method, static_cast<zip_uint32_t>(level)) != 0 ||
        zip_file_set_mtime(archive, at, std::time(nullptr), 0) != 0) {
        error = file.path + ": " + zip_strerror(archive);
        return false;
    }
    return true;
}

// Writes `outPath` holding `files`; returns its length, or 0 with `error`.
std::int64_t WriteZip(const std::string& outPath, const std::vector<ZipSource>& files, int level,
                      bool logFiles, std::string& error) {
    if (level < 0 || level > 9) {
        error = "compression level " + std::to_string(level) + " is not 0 to 9";
        return 0;
    }
    // libzip leaves no file behind for an archive without entries, so an empty list is refused
    // before anything is opened.
    if (files.empty()) {
        error = "no file to zip";
        return 0;
    }
    int code = 0;
    zip_t* archive = zip_open(outPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        error = outPath + ": " + ZipErrorText(code);
        return 0;
    }
    for (const ZipSource& file : files) {
        if (logFiles) engine::EngineLog::Log("foreach file = " + file.path);
        if (!AddFile(archive, file, level, error)) {
            // Nothing has been written yet, so discarding leaves a file already at `outPath` as it
            // was.
            zip_discard(archive);
            return 0;
        }
    }
    // The sources are read, compressed and written here, so they must exist until this call
    // returns. A failed close leaves the archive open; its message is taken before the discard
    // frees it.
    if (zip_close(archive) != 0) {
        error = outPath + ": " + zip_strerror(archive);
        zip_discard(archive);
        return 0;
    }
    std::error_code ec;
    const auto length = fs::file_size(outPath, ec);
    if (ec) {
        error = outPath + ": " + ec.message();
        return 0;
    }
    return static_cast<std::int64_t>(length);
}

std::int64_t ZipWithLog(const std::string& outPath, const std::vector<ZipSource>& files, int level,
                        bool logFiles) {
    engine::EngineLog::Log("foutPath = " + outPath);
    std::string error;
    const std::int64_t length = WriteZip(outPath, files, level, logFiles, error);
    // 0 can serve as the failure mark because a written archive with an entry is never empty.
    if (length == 0) {
        engine::EngineLog::Error("压缩出错：" + error);
        return 0;
    }
    engine::EngineLog::Log("完成压缩");
    return length;
}

}  // namespace

std::string ZipUtility::ParseZipStream(std::string_view ZipByte) {
    std::string out;
    ZipStreamReader reader(ZipByte);
    LocalEntry entry;
    std::string error;
    const Sink append = [&out](std::string_view piece) { out.append(piece); };
    const Sink drop = [](std::string_view) {};
    while (reader.NextEntry(entry, error)) {
        // An entry without a name adds nothing to the result, but it must still be read, since
        // that moves the reader to the next header. After damage `out` keeps what was delivered,
        // including the first pieces of the damaged entry.
        if (!reader.ReadContent(entry, entry.name.empty() ? drop : append, error)) break;
    }
    if (!error.empty()) engine::EngineLog::Error("ParseZipStream 解压失败 " + error);
    return out;
}

bool ZipUtility::UnZipFileByte(std::string_view ZipByte, const std::string& dir,
                               const std::string& sysGuildstr, const std::string& password) {
    // Without a trailing '/' the last part is cut off: "out/a" gives "out/". For "a", rfind
    // returns npos, npos + 1 wraps to 0, and the empty folder is replaced by "." below.
    const std::string folder = dir.ends_with('/') ? dir : dir.substr(0, dir.rfind('/') + 1);
    std::string error;
    int skipped = 0;
    Archive archive = OpenBuffer(ZipByte, error);
    if (archive && !password.empty()) zip_set_default_password(archive.get(), password.c_str());
    if (!archive || !UnpackInto(archive.get(), folder.empty() ? "." : folder, sysGuildstr, skipped, error)) {
        engine::EngineLog::Error("UnZipFileByte 解压失败 " + error);
        return false;
    }
    // A skipped entry makes the result false although the other entries have been unpacked.
    return skipped == 0;
}

bool ZipUtility::UnZipFile(std::istream& stream, const std::string& dir, const std::string& sysGuildstr,
                           const std::string& password) {
    // A stream that was read to its end before may still have its fail bit set, and seekg would
    // then do nothing.
    stream.clear();
    stream.seekg(0);
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        engine::EngineLog::Error("UnZipFileByte 解压失败 the stream cannot be read");
        return false;
    }
    return UnZipFileByte(bytes, dir, sysGuildstr, password);
}

bool ZipUtility::UnZipFile(const std::string& file, const std::string& dir) {
    std::string error;
    int skipped = 0;
    Archive archive = OpenFile(file, error);
    if (!archive || !UnpackInto(archive.get(), dir, "", skipped, error)) {
        engine::EngineLog::Error("解压出错：" + error);
        return false;
    }
    engine::EngineLog::Log("解压完成");
    return skipped == 0;
}

std::int64_t ZipUtility::ZipFile(const std::string& filePath, const std::string& outPath, bool isDelete,
                                 int compressLevel) {
    const std::int64_t length = ZipWithLog(outPath, {{filePath, FileNameOf(filePath)}}, compressLevel, false);
    // The source is deleted only after zip_close has read it and the archive's length is known.
    if (length > 0 && isDelete) {
        std::error_code ec;
        if (!fs::remove(filePath, ec))
            engine::EngineLog::Warning("ZipFile 删除文件不存在 path = " + filePath);
    }
    return length;
}

bool ZipUtility::ZipFile(const std::map<std::string, std::string>& zipInfo, bool isDelete,
                         int compressLevel) {
    bool all = true;
    // The call stands left of `&& all`, so the remaining pairs are still zipped after one has
    // failed.
    for (const auto& [source, out] : zipInfo) all = ZipFile(source, out, isDelete, compressLevel) > 0 && all;
    return all;
}

std::int64_t ZipUtility::ZipFile(const std::vector<std::string>& fileNames, const std::string& outPath,
                                 int compressLevel) {
    std::vector<ZipSource> files;
    // Folders are dropped from the entry name: "x/a.txt" and "y/a.txt" both become "a.txt".
    // zip_file_add refuses the second, and the whole archive fails.
    for (const std::string& file : fileNames) files.push_back({file, FileNameOf(file)});
    return ZipWithLog(outPath, files, compressLevel, true);
}

std::int64_t ZipUtility::CreateZipFiles(const std::string& sourceFilePath, const std::string& outPath) {
    std::vector<ZipSource> files;
    std::error_code ec;
    // A folder that cannot be opened leaves the list empty, which WriteZip refuses. Only regular
    // files are taken, so empty folders do not appear in the archive.
    for (fs::recursive_directory_iterator it(sourceFilePath, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(
                {it->path().string(), it->path().lexically_relative(sourceFilePath).generic_string()});
    }
    // The order of a directory walk is unspecified; sorting gives the same entry order for the
    // same files.
    std::sort(files.begin(), files.end(),
              [](const ZipSource& a, const ZipSource& b) { return a.entryName < b.entryName; });
    return ZipWithLog(outPath, files, 9, true);
}

bool ZipUtility::IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    // Refuses drive names such as "C:x", which do not begin with a slash and would still leave the
    // target folder on Windows.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    // Counts how deep the path is below the target folder. "a/../b" goes 1, 0, 1 and passes;
    // "a/../../b" goes 1, 0, -1 and is refused at once, even if later parts led back inside.
    int depth = 0;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    // At depth 0 the name stands for the target folder itself, as "." or "a/.." do, and not for
    // something inside it.
    return depth > 0;
}

}  // namespace ResManager
