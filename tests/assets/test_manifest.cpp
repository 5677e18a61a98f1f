/*
 * Checks the manifest's text format, its lookups and its binary pack by writing small files to a
 * temporary folder and comparing exact results. Save turns the asset, bundle and group lists into
 * sections of comma-separated lines, and Load rebuilds the lists and the path lookup from them.
 * Both report problems as text, with an empty string for success. Ids are positions in the lists,
 * so the order of the Add calls decides what the numbers in bundles and groups refer to.
 */
#include "assets/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Strata::BundleInfo;
using Strata::GroupInfo;
using Strata::Manifest;
using testing_support::LogCapture;
using testing_support::TempDir;

std::string ReadText(const std::string& path) {
    // Binary mode keeps line ends and zero bytes untouched, which the exact comparisons of text
    // and pack files need.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The numbers in assets are positions in the manifest's asset list, and those in deps are
// positions in its bundle list. The bundle's own id comes from the order in which it is added.
BundleInfo Bundle(std::string name, std::vector<int> assets, std::vector<int> deps, std::uint32_t crc = 0,
                  std::uint64_t size = 0) {
    BundleInfo b;
    b.name = std::move(name);
    b.assets = std::move(assets);
    b.deps = std::move(deps);
    b.crc = crc;
    b.size = size;
    return b;
}

GroupInfo Group(std::string name, std::vector<int> bundles) {
    GroupInfo g;
    g.name = std::move(name);
    g.bundles = std::move(bundles);
    return g;
}

// A small manifest as the content build makes it; one path uses Windows separators.
void Fill(Manifest& m) {
    m.name = "game";
    m.version = 7;
    m.appVersion = "1.2.3";
    m.AddAsset("Assets\\UI\\login.prefab");
    m.AddAsset("Assets/UI/icon.png");
    m.AddAsset("readme.txt");
    m.GetAsset("Assets/UI/icon.png")->bundle = 1;
    // The checksum 4000000000 is above the int32 maximum of 2147483647, so it survives the round
    // trip only as an unsigned value.
    m.AddBundle(Bundle("ui.bundle", {0, 2}, {1}, 4000000000u, 123));
    m.AddBundle(Bundle("icons.bundle", {1}, {}, 5, 6));
    m.AddGroup(Group("base", {0, 1}));
}

// A path line holds the id, the directory index and the file name, with -1 for no directory. The
// backslash path and the slash path share directory 0 because separators are normalised on saving.
// Lists inside a field are joined with '|', and an empty list leaves its field blank, as at the
// end of the icons.bundle line.
constexpr const char* kSaved =
    "[Version]\n7\n\n"
    "[AppVersion]\n1.2.3\n\n"
    "[Directories]\n0,Assets/UI\n\n"
    "[Paths]\n0,0,login.prefab\n1,0,icon.png\n2,-1,readme.txt\n\n"
    "[Assets]\n0,0\n1,1\n2,0\n\n"
    "[Bundles]\n0,ui.bundle,4000000000,123,0|2,1\n1,icons.bundle,5,6,1,\n\n"
    "[Groups]\nbase,0|1\n"
    "[UseBinary]\nFalse\n\n";

TEST(Manifest, SaveWritesTheTextFormatAndLoadReadsItBack) {
    TempDir dir;
    Manifest m;
    Fill(m);
    const auto result = m.Save(dir / "game");
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(ReadText(dir / "game"), kSaved);

    // Saving left the manifest usable.
    ASSERT_NE(m.GetAsset("Assets/UI/icon.png"), nullptr);
    // The in-memory path keeps the backslashes it was added with; only the saved text uses
    // slashes.
    EXPECT_EQ(m.allAssetPaths()[0], "Assets\\UI\\login.prefab");

    Manifest read;
    std::vector<std::string> hooked;
    // The hook has to be set before Load, and it receives whole paths, directory and name joined,
    // in the order of the path lines.
    read.onReadAsset = [&](std::string_view p) { hooked.emplace_back(p); };
    ASSERT_EQ(read.Load(dir / "game"), "");
    const std::vector<std::string> paths = {"Assets/UI/login.prefab", "Assets/UI/icon.png", "readme.txt"};
    EXPECT_EQ(read.AllAssetPaths(), paths);
    EXPECT_EQ(hooked, paths);
    EXPECT_EQ(read.version, 7);
    EXPECT_EQ(read.appVersion, "1.2.3");
    EXPECT_FALSE(read.useBinary);
    ASSERT_EQ(read.bundles().size(), 2u);
    // Comparing serialized lines covers the name, checksum, size and both id lists at once.
    EXPECT_EQ(read.bundles()[0].Serialize(), m.bundles()[0].Serialize());
    EXPECT_EQ(read.bundles()[1].Serialize(), m.bundles()[1].Serialize());
    ASSERT_EQ(read.groups().size(), 1u);
    EXPECT_EQ(read.groups()[0].Serialize(), "base,0|1");
    ASSERT_NE(read.GetAsset("Assets/UI/login.prefab"), nullptr);
    EXPECT_EQ(read.GetAsset("Assets/UI/icon.png")->bundle, 1);
    EXPECT_EQ(read.GetBundle("icons.bundle")->size, 6u);
    EXPECT_TRUE(read.directories().size() == 1 && read.directories()[0] == "Assets/UI");

    // A loaded manifest writes the same file again.
    ASSERT_TRUE(read.Save(dir / "again").ok());
    EXPECT_EQ(ReadText(dir / "again"), kSaved);
}

TEST(Manifest, FindsAPathHoweverItsLineSplitsIt) {
    TempDir dir;
    // Each asset's bundle number equals its path id, so the number tells which record a lookup
    // found. Assets/UI/a.png is split as directory 0 plus UI/a.png and as directory 1 plus a.png;
    // finding bundle 1 means that the second record won.
    const auto path =
        dir.Write("m",
                  "[Directories]\n0,Assets\n1,Assets/UI\n"
                  "[Paths]\n0,0,UI/a.png\n1,1,a.png\n2,-1,Assets/UI/b.png\n3,1,b.png\n4,7,c.png\n"
                  "[Assets]\n0,0\n1,1\n2,2\n3,3\n4,4\n");
    Manifest m;
    ASSERT_EQ(m.Load(path), "");
    EXPECT_EQ(m.AllAssetPaths(), (std::vector<std::string>{"Assets/UI/a.png", "Assets/UI/a.png",
                                                           "Assets/UI/b.png", "Assets/UI/b.png", "c.png"}));
    // The same path spelled twice: the later record wins.
    ASSERT_NE(m.GetAsset("Assets/UI/a.png"), nullptr);
    EXPECT_EQ(m.GetAsset("Assets/UI/a.png")->bundle, 1);
    ASSERT_NE(m.GetAsset("Assets/UI/b.png"), nullptr);
    EXPECT_EQ(m.GetAsset("Assets/UI/b.png")->bundle, 3);
    EXPECT_NE(m.GetAsset("c.png"), nullptr) << "a directory index past the table leaves the bare name";
    // These are near misses: a directory, a path without its separator, a cut-off name, parts of a
    // split path and an empty text. A lookup has to match the whole joined path.
    for (const char* missing : {"Assets/UI", "Assets/UIa.png", "Assets/UI/a.pn", "UI/a.png", "a.png", ""})
        EXPECT_EQ(m.GetAsset(missing), nullptr) << missing;
}

TEST(Manifest, AddingAPathTwiceFindsTheNewerRecord) {
    Manifest m;
    m.AddAsset("Assets/a.png");
    m.AddAsset("Assets/b.png");
    m.AddAsset("Assets/a.png");
    // The older record stays in the list at index 0, so existing ids do not shift; only the lookup
    // moves on to index 2.
    EXPECT_EQ(m.GetAsset("Assets/a.png"), &m.assets()[2]);
    EXPECT_EQ(m.GetAsset("Assets/b.png"), &m.assets()[1]);

    // A directory of a loaded manifest added as a path: a piece of the manifest's own text.
    TempDir dir;
    Manifest loaded;
    ASSERT_EQ(loaded.Load(dir.Write("m", "[Directories]\n0,Assets/UI\n[Paths]\n0,0,a.png\n[Assets]\n0,0\n")),
              "");
    // The argument comes from the manifest that the call is changing, so the path must remain
    // intact while the new record is added.
    loaded.AddAsset(loaded.Directory(0));
    EXPECT_EQ(loaded.AllAssetPaths(), (std::vector<std::string>{"Assets/UI/a.png", "Assets/UI"}));
    EXPECT_NE(loaded.GetAsset("Assets/UI"), nullptr);
}

TEST(Manifest, SaveRefusesTextsTheFormatCannotCarry) {
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void(Manifest&)> spoil;
    };
    // Commas separate fields, line breaks separate records and a leading '#' marks a comment, so
    // each of these texts would be read back as something else.
    const Case cases[] = {
        {"comma in a bundle name", [](Manifest& m) { m.GetBundle(0)->name = "a,b"; }},
        {"comma in a path", [](Manifest& m) { m.AddAsset("Assets/a,b.png"); }},
        {"line break in the app version", [](Manifest& m) { m.appVersion = "1\n2"; }},
        {"group name that reads as a comment", [](Manifest& m) { m.AddGroup(Group("#extra", {})); }},
    };
    for (const auto& c : cases) {
        Manifest m;
        Fill(m);
        c.spoil(m);
        EXPECT_FALSE(m.Save(dir / "game").ok()) << c.what;
        // A refused save must leave no file behind. This also lets all the cases use the same
        // target path.
        EXPECT_FALSE(std::filesystem::exists(dir / "game")) << c.what;
    }
}

TEST(Manifest, ReadsEveryLineEndAndAByteOrderMark) {
    const std::string lines[] = {"[Version]", "3", "[Paths]", "0,-1,a.txt", "[Assets]", "0,0"};
    struct Case {
        const char* name;
        std::string prefix;
        std::string lineEnd;
    };
    const Case cases[] = {
        {"LF", "", "\n"}, {"CRLF", "", "\r\n"}, {"CR", "", "\r"}, {"BOM", "\xEF\xBB\xBF", "\n"}};
    TempDir dir;
    for (const auto& c : cases) {
        // In the BOM case three bytes stand before the first header. If they were kept as text,
        // [Version] would not be recognised and the version would not read as 3.
        std::string text = c.prefix;
        for (const auto& line : lines) text += line + c.lineEnd;
        Manifest m;
        ASSERT_EQ(m.Load(dir.Write(c.name, text)), "") << c.name;
        EXPECT_EQ(m.version, 3) << c.name;
        EXPECT_EQ(m.AllAssetPaths(), std::vector<std::string>{"a.txt"}) << c.name;
        EXPECT_NE(m.GetAsset("a.txt"), nullptr) << c.name;
    }
}

TEST(Manifest, SkipsCommentsAndTakesMisindentedHeadersAsData) {
    TempDir dir;
    // The ids 5, 9 and 3 are deliberately out of step with the positions 0, 1 and 2, and the
    // directory index x is not a number. The [Bundles] header with a blank before it must not open
    // a section, while the one at the start of its line must.
    const auto path = dir.Write("m",
                                "# leading comment\n"
                                "stray line before any section\n"
                                "[Directories]\n// inside a section\n0,Assets/UI\n\n"
                                "[Paths]\n5,-1,a.txt\n# between\n9,0,a.txt\n3,x,b.txt\n"
                                "[AppVersion]\n [Bundles]\n0,x,1,2,,\n"
                                "[Bundles]\n0,one,1,2,,\n1,one,3,4,,\n"
                                "[Groups]\nempty,\n");
    Manifest m;
    ASSERT_EQ(m.Load(path), "");
    // Path ids are positions; a bad directory index reads as 0.
    EXPECT_EQ(m.AllAssetPaths(), (std::vector<std::string>{"a.txt", "Assets/UI/a.txt", "Assets/UI/b.txt"}));
    // The blank-led header was data of [AppVersion], and so was the bundle-like line after it.
    EXPECT_EQ(m.appVersion, "0,x,1,2,,");
    ASSERT_EQ(m.bundles().size(), 2u);
    // Both bundles are named "one" and both stay in the list, but the lookup by name gives the
    // later one, with checksum 3 instead of 1.
    EXPECT_EQ(m.GetBundle("one")->crc, 3u);
    EXPECT_TRUE(m.bundles()[0].assets.empty() && m.bundles()[0].deps.empty());
    ASSERT_EQ(m.groups().size(), 1u);
    EXPECT_TRUE(m.groups()[0].bundles.empty());
}

TEST(Manifest, BadLinesStopLoadWithTheFileAndLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
        std::size_t bundlesRead;
    };
    // The last number is how many bundles were read before the bad line, since records already
    // read are kept. In the first case 0,a,1,2,, has six fields and is kept, while 1,b,1,2, has
    // five and stops the load. A directory index made of letters reads as 0 in another test, but
    // 2147483648, one past the int32 maximum, is an error.
    const Case cases[] = {
        {"short bundle", "[Bundles]\n0,a,1,2,,\n1,b,1,2,\n", "6 fields", 1},
        {"short path", "[Paths]\n0,-1\n", "3 fields", 0},
        {"asset past the paths", "[Paths]\n0,-1,a\n[Assets]\n1,0\n", "outside", 0},
        {"negative asset", "[Paths]\n0,-1,a\n[Assets]\n-1,0\n", "outside", 0},
        {"letter in a list", "[Bundles]\n0,a,1,2,1|x,\n", "'x' is not an int32", 0},
        {"letter in a group", "[Bundles]\n0,a,1,2,,\n[Groups]\ng,0|y\n", "'y'", 1},
        {"repeated group", "[Bundles]\n0,a,1,2,,\n[Groups]\ng,0\ng,0\n", "appears twice", 1},
        {"not a boolean", "[UseBinary]\nyes\n", "not True or False", 0},
        {"short directory", "[Directories]\n0,\n", "2 fields", 0},
        {"directory index past int32", "[Paths]\n0,9999999999,a\n", "out of range", 0},
        {"ten-digit directory index", "[Directories]\n0,A\n[Paths]\n0,2147483648,a\n", "out of range", 0},
        {"asset id past int64", "[Paths]\n0,-1,a\n[Assets]\n99999999999999999999,0\n", "out of range", 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Manifest m;
        int hooked = 0;
        m.onReadAsset = [&](std::string_view) { ++hooked; };
        const auto path = dir.Write("bad", c.text);
        const std::string error = m.Load(path);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // error begins with the file's path and a colon.
        EXPECT_EQ(error.rfind(path + ":", 0), 0u) << c.name << ": " << error;
        EXPECT_EQ(m.bundles().size(), c.bundlesRead) << c.name;
        // Several cases have a valid path line before the bad one, and still the hook has not run.
        // Nothing is reported to it from a file that fails to load.
        EXPECT_EQ(hooked, 0) << c.name;
    }
    Manifest m;
    EXPECT_NE(m.Load(dir.Write("line", "[Version]\n1\n\n[UseBinary]\nmaybe\n")).find(":5:"),
              std::string::npos);
}

TEST(Manifest, UseBinaryAcceptsAnyCaseAndBlanks) {
    TempDir dir;
    Manifest m;
    ASSERT_EQ(m.Load(dir.Write("m", "[UseBinary]\n  tRUe \n")), "");
    EXPECT_TRUE(m.useBinary);
}

TEST(Manifest, MissingFileEmptiesButKeepsTheVersion) {
    TempDir dir;
    Manifest m;
    ASSERT_EQ(m.Load(dir.Write("m", "[Version]\n42\n[Paths]\n0,-1,a\n")), "");
    EXPECT_EQ(m.version, 42);
    // A missing file is not an error: Load returns an empty text and clears the lists, but version
    // stays at 42 from the earlier load.
    ASSERT_EQ(m.Load(dir / "missing"), "");
    EXPECT_EQ(m.version, 42);
    EXPECT_TRUE(m.allAssetPaths().empty());
}

TEST(Manifest, LogsEveryLoad) {
    LogCapture log;
    Manifest m;
    // The path does not exist, so the log line has to be written whether or not there is a file to
    // read.
    m.Load("/no/such/manifest");
    EXPECT_TRUE(log.Has("Manifest.Load->/no/such/manifest"));
}

// Holds three bundles with ids 0 to 2 and two groups. Some references point outside that range on
// purpose, namely 9 and -1 in the dependencies of "a" and 7 in group "g2".
class ManifestLookups : public ::testing::Test {
  protected:
    void SetUp() override {
        m.AddBundle(Bundle("a", {}, {2, 9, -1, 0}));
        m.AddBundle(Bundle("b", {}, {}));
        m.AddBundle(Bundle("c", {}, {}));
        m.AddGroup(Group("g1", {0, 1}));
        m.AddGroup(Group("g2", {1, 2, 7}));
    }
    static std::vector<std::string> Names(const std::vector<const BundleInfo*>& bundles) {
        std::vector<std::string> names;
        // A null entry is shown as "-", so the expected lists can state where one occurs.
        for (const auto* b : bundles) names.push_back(b ? b->name : "-");
        return names;
    }
    Manifest m;
};

TEST_F(ManifestLookups, BundlesById) {
    EXPECT_EQ(m.GetBundle(-1), nullptr);
    EXPECT_EQ(m.GetBundle(3), nullptr);
    EXPECT_EQ(m.GetBundle(2)->name, "c");
    // The result has one entry for each dependency id, in the same order: 2 gives c, 9 and -1 give
    // null, and 0 gives a. Callers must expect null entries.
    EXPECT_EQ(Names(m.GetDependencies(*m.GetBundle(0))), (std::vector<std::string>{"c", "-", "-", "a"}));
}

TEST_F(ManifestLookups, BundlesOfGroups) {
    const std::vector<std::string> none;
    const std::vector<std::string> both = {"g2", "missing", "g1"};
    // An empty list of group names selects all bundles rather than none.
    EXPECT_EQ(Names(m.GetBundlesWithGroups(none)), (std::vector<std::string>{"a", "b", "c"}));
    // Groups are taken in the order asked for: g2 gives b and c and its id 7 is dropped, the
    // unknown name is skipped, and g1 adds only a because b is already there. Unlike the
    // dependencies, this result has no null entries.
    EXPECT_EQ(Names(m.GetBundlesWithGroups(both)), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(ManifestPack, WritesOneRecordPerBundle) {
    TempDir dir;
    dir.Write("a", "xyz");
    dir.Write("b", "");
    Manifest m;
    m.name = "game";
    // The four checksum bytes all differ, so a wrong byte order would show in the file.
    m.AddBundle(Bundle("a", {}, {}, 0x01020304u, 3));
    m.AddBundle(Bundle("b", {}, {}, 7, 0));
    ASSERT_EQ(m.Pack(dir.str()), "");
    using namespace std::string_literals;
    // A record is the name's length, the name, four checksum bytes, eight size bytes and then the
    // bundle's contents. Numbers are stored lowest byte first, so 0x01020304 becomes 04 03 02 01.
    // The s suffix keeps the zero bytes, where a plain literal would end at the first one. The
    // empty bundle b still gets a record, with nothing after its size.
    const std::string expected = "\x01"s + "a" + "\x04\x03\x02\x01"s + "\x03\0\0\0\0\0\0\0"s + "xyz" +  //
                                 "\x01"s + "b" + "\x07\0\0\0"s + "\0\0\0\0\0\0\0\0"s;
    EXPECT_EQ(ReadText(dir / "game.bin"), expected);
}

TEST(ManifestPack, RefusesABundleWhoseFileDisagreesWithItsRecord) {
    TempDir dir;
    dir.Write("a", "xyz");
    Manifest m;
    m.name = "game";
    // The record claims 4 bytes but the file has 3, so Pack refuses and leaves no pack file
    // behind.
    m.AddBundle(Bundle("a", {}, {}, 0, 4));
    EXPECT_NE(m.Pack(dir.str()).find("4 bytes"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "game.bin"));
}

TEST(ManifestPack, SaveWritesThePackWhenAsked) {
    TempDir dir;
    dir.Write("out/a", "xyz");
    Manifest m;
    m.name = "game";
    // This flag makes Save write the pack as well. The bundle files are read from the folder that
    // the manifest is saved to, so the bundle is placed in "out" beforehand.
    m.useBinary = true;
    m.AddBundle(Bundle("a", {}, {}, 0, 3));
    ASSERT_TRUE(m.Save(dir / "out/game").ok());
    // The sum is 2 bytes for the name's length and the name "a", 4 for the checksum, 8 for the
    // size and 3 for the contents, 17 in all.
    EXPECT_EQ(std::filesystem::file_size(dir / "out/game.bin"), 2u + 4 + 8 + 3);
}

}  // namespace
