/*
 * Builds archives with libzip and zlib, feeds them to ZipUtility and checks the returned text or
 * length, the files on disk and the log messages. MakeZip writes a regular archive, ZipBytes turns
 * one into a string, and StreamedZip lays out the bytes of a streamed one by hand. Damage then
 * spoils a chosen byte where a test needs a broken archive. Each test works inside its own
 * TempDir, and a LogCapture is opened before the calls whose messages are counted. Going the other
 * way, archives written by ZipUtility are read back through libzip or through ZipUtility itself.
 */
#include "assets/zip_utility.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using ResManager::ZipUtility;
using testing_support::LogCapture;
using testing_support::TempDir;

// Items are filled by position, as in {"a.txt", "x", ZIP_CM_STORE}, so the order of the fields
// matters. With only a name and content given, the entry is deflated and not encrypted.
struct Item {
    std::string name = {};
    std::string content = {};
    zip_int32_t method = ZIP_CM_DEFLATE;
    zip_uint16_t encryption = ZIP_EM_NONE;
    std::string password = {};
};

// Writes a zip file with libzip; names ending in "/" become folder entries.
std::string MakeZip(const std::string& path, const std::vector<Item>& items) {
    int code = 0;
    // ZIP_TRUNCATE drops whatever the path held before, so a second archive written to the same
    // path does not inherit the entries of the first.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(z, nullptr);
    for (const Item& item : items) {
        // A folder entry takes only its name; content, method and encryption of the item are
        // ignored.
        if (item.name.ends_with('/')) {
            EXPECT_GE(zip_dir_add(z, item.name.c_str(), 0), 0);
            continue;
        }
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the items must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, item.content.data(), item.content.size(), 0);
        const zip_int64_t index = zip_file_add(z, item.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << item.name;
        zip_set_file_compression(z, index, item.method, 0);
        if (item.encryption != ZIP_EM_NONE)
            zip_file_set_encryption(z, index, item.encryption, item.password.c_str());
    }
    // The entries are compressed and the file is written here, not in the calls above, so a
    // problem with an entry's data shows up at this point.
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

// A missing file reads as an empty string, so comparing the result with non-empty text also proves
// that the file exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each call overwrites the same "made.zip". The bytes are read back before returning, so one test
// can collect several archives this way.
std::string ZipBytes(const TempDir& dir, const std::vector<Item>& items) {
    return ReadFile(MakeZip(dir / "made.zip", items));
}

// Text that deflate cannot shrink to nothing, so a cut lands inside the entry's data.
std::string Noise(std::size_t length) {
    // A linear congruential generator with a fixed seed: the same length always gives the same
    // text. The unsigned product wraps at 32 bits; the first step gives 3554416254, whose upper
    // half 54236 is a multiple of 26, hence 'a'. Evenly spread letters carry about 4.7 bits each,
    // so deflate keeps more than half of the bytes.
    std::string s(length, '\0');
    std::uint32_t x = 12345;
    for (char& c : s) x = x * 1103515245 + 12345, c = static_cast<char>('a' + (x >> 16) % 26);
    return s;
}

// Low byte first, as ZIP stores its numbers. Through PutU32, 0x04034b50 becomes the bytes 50 4b 03
// 04, the "PK" mark of a local header.
void PutU16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff), s += static_cast<char>(v >> 8);
}
void PutU32(std::string& s, std::uint32_t v) {
    PutU16(s, v & 0xffff), PutU16(s, static_cast<std::uint16_t>(v >> 16));
}

// An archive as a streaming writer makes it: deflated entries whose sizes and CRC follow the data in a
// data descriptor. Ends with an empty end-of-central-directory record.
std::string StreamedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    for (const auto& [name, content] : entries) {
        z_stream zs{};
        // Negative window bits make zlib write a raw deflate stream without its own header and
        // checksum, which is the form a ZIP entry holds.
        deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH below
        // can complete; the string is then cut to the bytes really written.
        std::string packed(deflateBound(&zs, content.size()), '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
        zs.avail_in = static_cast<uInt>(content.size());
        zs.next_out = reinterpret_cast<Bytef*>(packed.data());
        zs.avail_out = static_cast<uInt>(packed.size());
        deflate(&zs, Z_FINISH);
        packed.resize(zs.total_out);
        deflateEnd(&zs);
        // Local header: signature, version needed, flags, method 8 for deflate. Flag 0x0008
        // announces that CRC and sizes come after the data.
        PutU32(out, 0x04034b50), PutU16(out, 20), PutU16(out, 0x0008), PutU16(out, 8);
        // Time and date, CRC, packed size and full size, all left zero. A reader cannot skip ahead
        // by size and has to find the end of the entry from the deflate stream itself.
        PutU32(out, 0), PutU32(out, 0), PutU32(out, 0), PutU32(out, 0);
        PutU16(out, static_cast<std::uint16_t>(name.size())), PutU16(out, 0);
        out += name + packed;
        // The data descriptor: its signature, then the CRC of the unpacked content, the packed
        // size and the full size, in that order.
        PutU32(out, 0x08074b50);
        PutU32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                                     static_cast<uInt>(content.size()))));
        PutU32(out, static_cast<std::uint32_t>(packed.size())),
            PutU32(out, static_cast<std::uint32_t>(content.size()));
    }
    // The signature and 18 zero bytes make up the 22-byte end record. It counts no entries and no
    // central directory is written, so the content can only be found by walking the local headers
    // from the front.
    PutU32(out, 0x06054b50);
    out += std::string(18, '\0');
    return out;
}

// Flips one byte in the middle of the stored content `marker` inside `bytes`.
void Damage(std::string& bytes, const std::string& marker) {
    // The marker is only found if its entry is stored without compression. The ASSERT leaves this
    // helper, not the calling test, when it is missing.
    const std::size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    // XOR with a non-zero value is sure to change the byte while the length stays the same, so
    // only the entry's checksum can give the damage away.
    bytes[at + marker.size() / 2] ^= 0x55;
}

// An archive that cannot be opened gives an empty list, so a comparison with expected names fails
// instead of crashing. The names are copied because libzip owns them until zip_discard, which
// closes without writing.
std::vector<std::string> EntryNames(const std::string& zipPath) {
    std::vector<std::string> names;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_RDONLY, nullptr);
    if (!z) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.push_back(zip_get_name(z, i, 0));
    zip_discard(z);
    return names;
}

TEST(ZipUtility, ParseZipStreamJoinsEntriesInArchiveOrder) {
    TempDir dir;
    LogCapture log;
    const std::string big = Noise(50000);
    EXPECT_EQ(ZipUtility::ParseZipStream(ZipBytes(dir, {{"b.txt", "first-"}, {"dir/", ""}, {"a.txt", big}})),
              "first-" + big);
    // Folder entries add nothing to the text, and an archive holding only folders is a valid empty
    // result: the error count at the end must still be zero.
    EXPECT_EQ(ZipUtility::ParseZipStream(ZipBytes(dir, {{"only/", ""}, {"only/deeper/", ""}})), "");
    EXPECT_EQ(ZipUtility::ParseZipStream(StreamedZip({{"x", "streamed "}, {"y", big}})), "streamed " + big);
    EXPECT_EQ(log.Errors(), 0);
}

TEST(ZipUtility, ParseZipStreamKeepsWhatCameBeforeTheDamage) {
    TempDir dir;
    const std::string second = Noise(40000);
    // The first entry is tiny and the second packs to more than half of its 40000 letters, so the
    // middle of the archive falls inside the second entry.
    const std::string whole = ZipBytes(dir, {{"a.txt", "first-", ZIP_CM_STORE}, {"b.txt", second}});
    struct Case {
        const char* what;
        std::string bytes;
        std::string expectedPrefix;
    };
    // Here the second entry is stored too, so that its text appears literally in the bytes and
    // Damage can find it. The marker starts at letter 100 and is 64 long, so letter 132 is
    // changed.
    std::string flipped = ZipBytes(dir, {{"a.txt", "first-", ZIP_CM_STORE}, {"b.txt", second, ZIP_CM_STORE}});
    Damage(flipped, second.substr(100, 64));
    const std::vector<Case> cases = {
        {"not an archive", "this is plain text, not a zip", ""},
        {"empty", "", ""},
        {"cut inside the second entry", whole.substr(0, whole.size() / 2), "first-"},
        {"cut inside a streamed entry", StreamedZip({{"x", "streamed "}, {"y", second}}).substr(0, 3000),
         "streamed "},
        {"bad byte in the second entry", flipped, "first-"},
        {"encrypted", ZipBytes(dir, {{"s.txt", "secret", ZIP_CM_DEFLATE, ZIP_EM_AES_256, "pw"}}), ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const std::string out = ZipUtility::ParseZipStream(c.bytes);
        // With an empty prefix this check cannot fail; those cases rest on the size limit and the
        // log count below.
        EXPECT_TRUE(out.starts_with(c.expectedPrefix)) << c.what;
        // Part of the broken entry may come through as well, but never more than its full length.
        EXPECT_LE(out.size(), c.expectedPrefix.size() + second.size()) << c.what;
        EXPECT_EQ(log.Count("ParseZipStream 解压失败"), 1) << c.what;
    }
}

TEST(ZipUtility, UnZipFileByteLaysOutFoldersFilesAndSuffix) {
    TempDir dir;
    // The entries cover a folder with its own entry ("sub/"), one known only from a file path
    // ("deep/er"), a backslash as separator and a name outside ASCII.
    const std::string bytes = ZipBytes(dir, {{"top.txt", "top"},
                                             {"sub/", ""},
                                             {"sub/inner.txt", "inner"},
                                             {"deep/er/x.txt", "x"},
                                             {"win\\back.txt", "back"},
                                             {"中文/名字.txt", "utf-8"}});
    LogCapture log;
    // The folder of "out/ignored.zip" is "out/".
    ASSERT_TRUE(ZipUtility::UnZipFileByte(bytes, dir / "out/ignored.zip"));
    EXPECT_EQ(ReadFile(dir / "out/top.txt"), "top");
    EXPECT_EQ(ReadFile(dir / "out/sub/inner.txt"), "inner");
    EXPECT_EQ(ReadFile(dir / "out/deep/er/x.txt"), "x");
    EXPECT_EQ(ReadFile(dir / "out/win/back.txt"), "back");
    EXPECT_EQ(ReadFile(dir / "out/中文/名字.txt"), "utf-8");
    EXPECT_FALSE(fs::exists(dir / "out/ignored.zip"));

    // The suffix goes onto file names only: "top.txt" becomes "top.txt.tmp" while the folder "sub"
    // keeps its name.
    ASSERT_TRUE(ZipUtility::UnZipFileByte(bytes, dir / "guid/", ".tmp"));
    EXPECT_EQ(ReadFile(dir / "guid/top.txt.tmp"), "top");
    EXPECT_EQ(ReadFile(dir / "guid/sub/inner.txt.tmp"), "inner");
    EXPECT_TRUE(fs::is_directory(dir / "guid/sub"));
    EXPECT_FALSE(fs::exists(dir / "guid/top.txt"));

    // The stream is read from its start whatever its position.
    std::istringstream stream(bytes);
    stream.seekg(0, std::ios::end);
    ASSERT_TRUE(ZipUtility::UnZipFile(stream, dir / "fromstream/"));
    EXPECT_EQ(ReadFile(dir / "fromstream/sub/inner.txt"), "inner");
    EXPECT_EQ(log.Errors(), 0);
}

TEST(ZipUtility, UnZipFileByteOpensProtectedArchivesWithThePassword) {
    TempDir dir;
    for (zip_uint16_t method : {ZIP_EM_TRAD_PKWARE, ZIP_EM_AES_256}) {
        const std::string bytes = ZipBytes(dir, {{"s.txt", "secret", ZIP_CM_DEFLATE, method, "right"}});
        struct Case {
            std::string password;
            bool ok;
        };
        for (const Case& c : {Case{"right", true}, Case{"wrong", false}, Case{"", false}}) {
            LogCapture log;
            // Method and password are part of the folder name, so a file unpacked by an earlier
            // case cannot make the check for s.txt pass or fail wrongly.
            const std::string out = dir / ("pw" + std::to_string(method) + c.password + "/");
            EXPECT_EQ(ZipUtility::UnZipFileByte(bytes, out, "", c.password), c.ok) << method << c.password;
            // A wrong or an empty password must leave no file behind, not even an empty one.
            EXPECT_EQ(fs::exists(out + "s.txt"), c.ok) << method << c.password;
            EXPECT_EQ(log.Count("UnZipFileByte 解压失败"), c.ok ? 0 : 1) << method << c.password;
            if (c.ok) {
                EXPECT_EQ(ReadFile(out + "s.txt"), "secret");
            }
        }
    }
}

TEST(ZipUtility, UnzippingSkipsEntriesThatLeaveTheTargetFolder) {
    TempDir dir;
    // An absolute entry name pointing into the temporary folder: if it were honoured, the file
    // would turn up where the last checks look, and be removed with the folder.
    const std::string absolute = dir / "abs.txt";
    const std::string zip = MakeZip(dir / "evil.zip", {{"../evil1.txt", "x"},
                                                       {absolute, "x"},
                                                       {"a/../../evil2.txt", "x"},
                                                       {"..\\evil3.txt", "x"},
                                                       {"C:/evil4.txt", "x"},
                                                       {"sub/../ok.txt", "ok"},
                                                       {"good.txt", "good"}});
    const std::string bytes = ReadFile(zip);
    {
        LogCapture log;
        // Skipping entries makes the result false although the others are unpacked. Five of the
        // seven names leave the folder; "sub/../ok.txt" steps down and back up and so stays
        // inside.
        EXPECT_FALSE(ZipUtility::UnZipFileByte(bytes, dir / "t1/out/"));
        EXPECT_EQ(log.Count("UnZipFile skips an entry outside the target folder"), 5);
        // A skipped entry is not a failed extraction, so this message must not appear.
        EXPECT_EQ(log.Count("UnZipFileByte 解压失败"), 0);
    }
    {
        LogCapture log;
        // The overload that takes a path gets its target without a trailing slash; the files still
        // land inside "t2/out".
        EXPECT_FALSE(ZipUtility::UnZipFile(zip, dir / "t2/out"));
        EXPECT_EQ(log.Count("UnZipFile skips an entry outside the target folder"), 5);
        EXPECT_TRUE(log.Has("解压完成"));
    }
    for (const std::string t : {"t1", "t2"}) {
        EXPECT_EQ(ReadFile(dir / (t + "/out/good.txt")), "good");
        EXPECT_EQ(ReadFile(dir / (t + "/out/ok.txt")), "ok");
        // The first three are the places one level above "out" that the names would reach. The
        // last two would appear if a drive prefix or a backslash were taken as part of an ordinary
        // name.
        for (const char* evil : {"evil1.txt", "evil2.txt", "evil3.txt", "out/C:", "out/..\\evil3.txt"})
            EXPECT_FALSE(fs::exists(dir / (t + "/" + evil))) << t << evil;
        EXPECT_FALSE(fs::exists(dir / "evil2.txt"));
    }
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_EQ(fs::file_size(zip), bytes.size());  // the archive itself untouched by "../evil1.txt"
}

TEST(ZipUtility, UnzippingADamagedArchiveKeepsTheFilesBeforeTheDamage) {
    TempDir dir;
    const std::string second = Noise(20000);
    // The order matters: a good entry before the damaged one and another after it. Only b.txt is
    // stored, so that Damage finds its text and changes letter 5032.
    std::string bytes =
        ZipBytes(dir, {{"a.txt", "first"}, {"b.txt", second, ZIP_CM_STORE}, {"c.txt", "third"}});
    Damage(bytes, second.substr(5000, 64));
    {
        LogCapture log;
        // Unpacking ends at the first bad entry: a.txt stays, and c.txt is not written although
        // its own data is intact.
        EXPECT_FALSE(ZipUtility::UnZipFileByte(bytes, dir / "out/"));
        EXPECT_EQ(log.Count("UnZipFileByte 解压失败"), 1);
        EXPECT_EQ(ReadFile(dir / "out/a.txt"), "first");
        EXPECT_FALSE(fs::exists(dir / "out/b.txt"));  // no half-written file
        EXPECT_FALSE(fs::exists(dir / "out/c.txt"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(ZipUtility::UnZipFileByte("not a zip", dir / "none/"));
        EXPECT_EQ(log.Count("UnZipFileByte 解压失败"), 1);
    }
    {
        LogCapture log;
        // A missing archive has its own message in the path overload and no completion message,
        // unlike the run with skipped entries, which does log completion.
        EXPECT_FALSE(ZipUtility::UnZipFile(dir / "missing.zip", dir / "none2"));
        EXPECT_EQ(log.Count("解压出错："), 1);
        EXPECT_FALSE(log.Has("解压完成"));
    }
}

TEST(ZipUtility, UnZipFileCreatesTheFolderAndEveryEntryFolder) {
    TempDir dir;
    // "x/y" has no entry of its own and must be created for z.txt, while "empty/" must become a
    // folder although no file needs it.
    const std::string zip = MakeZip(dir / "a.zip", {{"x/y/z.txt", "z"}, {"empty/", ""}, {"w.txt", "w"}});
    LogCapture log;
    ASSERT_TRUE(ZipUtility::UnZipFile(zip, dir / "new/folder"));
    EXPECT_EQ(ReadFile(dir / "new/folder/x/y/z.txt"), "z");
    EXPECT_EQ(ReadFile(dir / "new/folder/w.txt"), "w");
    EXPECT_TRUE(fs::is_directory(dir / "new/folder/empty"));
    EXPECT_EQ(log.Count("解压完成"), 1);
}

TEST(ZipUtility, ZipFileWritesEveryLevelAndReturnsTheLength) {
    TempDir dir;
    // Half noise, half a run of one letter, so the levels get data that packs badly as well as
    // data that packs well.
    const std::string content = Noise(30000) + std::string(30000, 'a');
    const std::string source = dir.Write("data.txt", content);
    for (int level = 0; level <= 9; ++level) {
        LogCapture log;
        const std::string out = dir / ("l" + std::to_string(level) + ".zip");
        // The third argument decides whether the source is deleted after success. It stays false
        // in the loop because each level reads the same file again.
        const std::int64_t length = ZipUtility::ZipFile(source, out, false, level);
        ASSERT_GT(length, 0) << level;
        EXPECT_EQ(length, static_cast<std::int64_t>(fs::file_size(out)));
        EXPECT_TRUE(log.Has("foutPath = " + out));
        EXPECT_TRUE(log.Has("完成压缩"));
        zip_t* z = zip_open(out.c_str(), ZIP_RDONLY, nullptr);
        ASSERT_NE(z, nullptr);
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
        // The entry carries the bare file name, without the folders of the source path.
        EXPECT_STREQ(st.name, "data.txt");
        EXPECT_EQ(st.comp_method, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << level;
        // ZIP keeps times in steps of two seconds, so the time is compared with a margin and not
        // exactly.
        EXPECT_LT(std::abs(std::difftime(st.mtime, std::time(nullptr))), 60.0);
        zip_discard(z);
        // With a single entry the joined text is the whole content, which makes this a round trip
        // for each level.
        EXPECT_EQ(ZipUtility::ParseZipStream(ReadFile(out)), content) << level;
    }
    EXPECT_TRUE(fs::exists(source));
    EXPECT_GT(ZipUtility::ZipFile(source, dir / "del.zip", true, 5), 0);
    EXPECT_FALSE(fs::exists(source));
}

TEST(ZipUtility, ZipFileReportsErrorsAsZero) {
    TempDir dir;
    const std::string source = dir.Write("s.txt", "s");
    struct Case {
        const char* what;
        std::string file;
        std::string out;
        int level;
    };
    // Each case breaks one thing. Levels 10 and -1 sit just outside the accepted 0 to 9; -1 is
    // refused even though zlib itself takes it as its default level.
    for (const Case& c : {Case{"missing source", dir / "missing.txt", dir / "m.zip", 5},
                          Case{"level too high", source, dir / "h.zip", 10},
                          Case{"level below zero", source, dir / "n.zip", -1},
                          Case{"no output folder", source, dir / "no/such/folder/o.zip", 5}}) {
        LogCapture log;
        // Deletion of the source is asked for in each case, which gives the check after the loop
        // its meaning.
        EXPECT_EQ(ZipUtility::ZipFile(c.file, c.out, true, c.level), 0) << c.what;
        EXPECT_EQ(log.Count("压缩出错："), 1) << c.what;
        EXPECT_FALSE(log.Has("完成压缩")) << c.what;
        EXPECT_FALSE(fs::exists(c.out)) << c.what;
    }
    EXPECT_TRUE(fs::exists(source));  // a failed zip never deletes its source
}

TEST(ZipUtility, ZipFileOfManyFiles) {
    TempDir dir;
    const std::string a = dir.Write("one/a.txt", "a");
    const std::string b = dir.Write("two/b.txt", "bb");
    {
        LogCapture log;
        const std::string out = dir / "ab.zip";
        EXPECT_GT(ZipUtility::ZipFile(std::vector<std::string>{a, b}, out, 9), 0);
        // The files come from "one" and "two", yet the entries have no folder part: a list of
        // files is packed flat.
        EXPECT_EQ(EntryNames(out), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_TRUE(log.Has("foreach file = " + a));
        EXPECT_TRUE(log.Has("foreach file = " + b));
        EXPECT_EQ(log.Count("完成压缩"), 1);
    }
    {
        LogCapture log;
        const std::string twin = dir.Write("three/a.txt", "other a");
        // Packed flat, both files would be called "a.txt". The clash fails the whole call with 0.
        EXPECT_EQ(ZipUtility::ZipFile(std::vector<std::string>{a, twin}, dir / "twin.zip", 9), 0);
        EXPECT_EQ(log.Count("压缩出错："), 1);
    }
    {
        LogCapture log;
        EXPECT_TRUE(ZipUtility::ZipFile({{a, dir / "a.zip"}, {b, dir / "b.zip"}}, false, 3));
        EXPECT_EQ(ZipUtility::ParseZipStream(ReadFile(dir / "b.zip")), "bb");
        // Each pair gets its own archive. One failed pair makes the result false, but the archive
        // already made for the pair before it stays.
        EXPECT_FALSE(ZipUtility::ZipFile({{a, dir / "a2.zip"}, {dir / "gone.txt", dir / "g.zip"}}, false, 3));
        EXPECT_TRUE(fs::exists(dir / "a2.zip"));
    }
}

TEST(ZipUtility, CreateZipFilesKeepsTheFolderTree) {
    TempDir dir;
    dir.Write("src/a.txt", "a");
    dir.Write("src/sub/a.txt", "sub a");
    dir.Write("src/sub/deeper/noext", "n");
    LogCapture log;
    const std::string out = dir / "tree.zip";
    ASSERT_GT(ZipUtility::CreateZipFiles(dir / "src", out), 0);
    // Names are relative to the packed folder, without "src/", so the two a.txt files do not clash
    // here as they would in a flat list. Folders get no entries of their own.
    EXPECT_EQ(EntryNames(out), (std::vector<std::string>{"a.txt", "sub/a.txt", "sub/deeper/noext"}));
    ASSERT_TRUE(ZipUtility::UnZipFile(out, dir / "copy"));
    EXPECT_EQ(ReadFile(dir / "copy/sub/a.txt"), "sub a");
    EXPECT_EQ(ReadFile(dir / "copy/sub/deeper/noext"), "n");
    EXPECT_EQ(ZipUtility::CreateZipFiles(dir / "nothing-here", dir / "none.zip"), 0);
    EXPECT_TRUE(log.Has("压缩出错："));
}

TEST(ZipUtility, IsSafeEntryName) {
    // ".." is accepted as long as the path never climbs above its start: "a/b/../../c" goes
    // through depths 1, 2, 1, 0, 1. Dots inside a longer name, as in "a..b", have no special
    // meaning.
    for (const char* name :
         {"a.txt", "a/b/c", "dir/", "a..b", "..a/b", "./x", "a/./b", "a/../b", "a/b/../../c"})
        EXPECT_TRUE(ZipUtility::IsSafeEntryName(name)) << name;
    // Names that resolve to the target folder itself, such as "." or "a/..", are refused too.
    // "a/../../x" goes through depths 1, 0, -1; rooted names and drive letters of either case are
    // refused as well.
    for (const char* name : {"", ".", "./", "/etc/x", "..", "../x", "a/..", "a/../../x", "C:/x", "c:x"})
        EXPECT_FALSE(ZipUtility::IsSafeEntryName(name)) << name;
}

}  // namespace
