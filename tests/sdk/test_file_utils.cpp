/*
 * Checks the lookup of files by name across the package and the persistent data folder, and the
 * copying and folder operations built on it. The fixture installs a package, points the persistent
 * path at an empty folder and then drops the FileUtils and ApkReader singletons, so that the next
 * Instance() starts from these paths. Lookups go through an ordered, cached list of search paths.
 * Copy takes its source from the package or the data folder, but its destination must lie inside
 * the data folder.
 */
#include "sdk/file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/file_layer.h"
#include "engine/scene_manager.h"
#include "sdk/apk_reader.h"
#include "sdk/file_utils_lua_extention.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"

namespace {
namespace fs = std::filesystem;
using Kvo::FileUtils;
using testing_support::LogCapture;
using testing_support::TempDir;

const std::vector<std::pair<std::string, std::string>> kPackageFiles = {
    {"app.json", R"({"productName": "t", "scenes": ["scenes/Boot.scene"]})"},
    {"assets/Splash.png", "png"},
    {"assets/cfg.json", "{\"k\": 1}"},
    {"assets/sub/b.txt", "beta"},
};

// Reads straight from the disk, past the search paths and the cache under test. A missing file
// gives an empty string, just like an empty one, so absence is checked with fs::exists instead.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An installed package (a zip file unless `folder`) and an empty persistent data folder.
class FileUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override { Install(false); }
    void TearDown() override {
        FileUtils::DestroyInstance();
        LuaFramework::ApkReader::DestroyInstance();
        engine::FileLayer::CloseArchives();
        engine::SceneManager::Reset();
        engine::Application::Reset();
    }

    // May run a second time within a test after a TearDown; the zip and the folder have different
    // names, so they can lie side by side in m_dir.
    void Install(bool folder) {
        const std::string path = m_dir / (folder ? "game" : "game.apk");
        if (folder) {
            for (const auto& [name, content] : kPackageFiles) m_dir.Write("game/" + name, content);
        } else {
            testing_support::MakeZip(path, kPackageFiles);
        }
        engine::AppPackage package;
        std::string error;
        ASSERT_TRUE(engine::AppPackage::Open(path, package, error)) << error;
        package.Install();
        m_persist = m_dir / "persist";
        fs::create_directories(m_persist);
        engine::Application::SetPersistentDataPath(m_persist);
        // Instances made earlier would keep the paths and cached lookups of the previous package.
        FileUtils::DestroyInstance();
        LuaFramework::ApkReader::DestroyInstance();
        m_streaming = engine::Application::streamingAssetsPath();
    }

    TempDir m_dir;
    std::string m_persist;
    std::string m_streaming;
};

TEST_F(FileUtilsTest, StartsWithResSourceAndTheStreamingAssets) {
    // The order matters: a relative name is tried in ResSource before the streaming assets.
    EXPECT_EQ(FileUtils::Instance().SearchPathArray(),
              (std::vector<std::string>{engine::Application::dataPath() + "/ResSource", m_streaming}));
    EXPECT_EQ(FileUtils::Instance().GetWritablePath(), m_persist);
}

TEST_F(FileUtilsTest, FullPathForFilenameResolvesPackageAndDiskFiles) {
    FileUtils& files = FileUtils::Instance();
    std::ofstream(m_persist + "/disk.txt") << "disk";
    struct Case {
        std::string path;
        std::string expected;
    };
    // Full paths are checked where they point, relative names are tried along the search paths,
    // and backslashes come back as slashes. "/elsewhere/Splash.png" gives nothing although the
    // package has a Splash.png: a full path is not cut down to its last name.
    for (const Case& c :
         {Case{m_streaming + "/Splash.png", m_streaming + "/Splash.png"}, Case{m_streaming + "/Nope.png", ""},
          Case{"Splash.png", m_streaming + "/Splash.png"}, Case{"sub\\b.txt", m_streaming + "/sub/b.txt"},
          Case{"sub/b.txt", m_streaming + "/sub/b.txt"},
          Case{m_persist + "/disk.txt", m_persist + "/disk.txt"}, Case{m_persist + "/none.txt", ""},
          Case{"/elsewhere/Splash.png", ""}, Case{"missing.txt", ""}, Case{"", ""}}) {
        EXPECT_EQ(files.FullPathForFilename(c.path), c.expected) << c.path;
        // IsFileExists must agree with the lookup: a file exists exactly when its full path is not
        // empty.
        EXPECT_EQ(files.IsFileExists(c.path), !c.expected.empty()) << c.path;
    }
}

TEST_F(FileUtilsTest, LookupsAreCachedAndMissesAreNot) {
    FileUtils& files = FileUtils::Instance();
    // Both go to the front, so the folder added last is searched first: "one", then "two".
    files.AddSearchPath(m_persist + "/two", true);
    files.AddSearchPath(m_persist + "/one", true);
    m_dir.Write("persist/two/c.txt", "two");
    EXPECT_EQ(files.FullPathForFilename("c.txt"), m_persist + "/two/c.txt");
    // This file would now win by search order, but the name has already been resolved to "two".
    m_dir.Write("persist/one/c.txt", "one");
    EXPECT_EQ(files.FullPathForFilename("c.txt"), m_persist + "/two/c.txt");  // from the cache
    EXPECT_EQ(files.GetDataFromFile("c.txt"), "two");
    files.PurgeCachedEntries();
    EXPECT_EQ(files.FullPathForFilename("c.txt"), m_persist + "/one/c.txt");

    // Nothing is remembered for a name that was not found, so the file is seen as soon as it
    // exists, without a purge.
    EXPECT_EQ(files.FullPathForFilename("later.txt"), "");
    m_dir.Write("persist/two/later.txt", "later");
    EXPECT_EQ(files.FullPathForFilename("later.txt"), m_persist + "/two/later.txt");
}

// Only the end being added to is kept free of a repeat. With the initial paths A and B, the first
// four calls give p, A, B, q; adding q in front and p at the back then gives q, p, A, B, q, p,
// because the copies at the opposite ends stay.
TEST_F(FileUtilsTest, AddSearchPathLeavesOneCopyAtTheEndItIsAddedTo) {
    FileUtils& files = FileUtils::Instance();
    const std::vector<std::string> initial = files.SearchPathArray();
    files.AddSearchPath("p", true);
    files.AddSearchPath("p", true);
    files.AddSearchPath("q", false);
    files.AddSearchPath("q", false);
    EXPECT_EQ(files.SearchPathArray(), (std::vector<std::string>{"p", initial[0], initial[1], "q"}));
    files.AddSearchPath("q", true);
    files.AddSearchPath("p", false);
    EXPECT_EQ(files.SearchPathArray(),
              (std::vector<std::string>{"q", "p", initial[0], initial[1], "q", "p"}));
}

TEST_F(FileUtilsTest, GetDataFromFileReadsThePackageAndTheDisk) {
    FileUtils& files = FileUtils::Instance();
    std::ofstream(m_persist + "/disk.txt") << "disk";
    EXPECT_EQ(files.GetDataFromFile("sub/b.txt"), "beta");
    EXPECT_EQ(files.GetDataFromFile(m_streaming + "/cfg.json"), "{\"k\": 1}");
    EXPECT_EQ(files.GetDataFromFile(m_persist + "/disk.txt"), "disk");
    EXPECT_FALSE(files.GetDataFromFile("missing.txt").has_value());
    EXPECT_EQ(Kvo::FileUtilsLuaExtention::LuaGetDataFromFile(files, "Splash.png"), "png");
    EXPECT_FALSE(Kvo::FileUtilsLuaExtention::LuaGetDataFromFile(files, "missing.txt").has_value());
    EXPECT_TRUE(files.IsDirectoryExists(m_persist));
    EXPECT_FALSE(files.IsDirectoryExists(m_persist + "/disk.txt"));
    // The streaming path is cut off and the slash after it is kept.
    EXPECT_EQ(files.SubAndroidAssetsPath(m_streaming + "/sub/b.txt"), "/sub/b.txt");
    // Input shorter than the streaming path has nothing left after the cut and gives an empty
    // string.
    EXPECT_EQ(files.SubAndroidAssetsPath("short"), "");
}

TEST_F(FileUtilsTest, FolderPackageServesTheSameFiles) {
    // SetUp has already installed the zip, so that is taken down first. GoogleTest calls TearDown
    // again at the end, which means it has to work twice in one test.
    TearDown();
    Install(true);
    FileUtils& files = FileUtils::Instance();
    // In a folder package the streaming assets are ordinary files, so the result is a real path on
    // the disk.
    EXPECT_EQ(files.FullPathForFilename("sub\\b.txt"), m_dir / "game/assets/sub/b.txt");
    EXPECT_EQ(files.GetDataFromFile("Splash.png"), "png");
    fs::create_directories(m_persist + "/cfg");
    EXPECT_TRUE(files.Copy(m_streaming + "/cfg.json", "cfg/a.json"));
    EXPECT_EQ(ReadFile(m_persist + "/cfg/a.json"), "{\"k\": 1}");
}

TEST_F(FileUtilsTest, CopyWritesIntoThePersistentFolder) {
    FileUtils& files = FileUtils::Instance();
    fs::create_directories(m_persist + "/cfg");
    // Longer than the 8 characters that replace it: were the old file not cut to length, its tail
    // would remain and the comparison below would fail.
    std::ofstream(m_persist + "/cfg/a.json") << "old, longer content";
    EXPECT_TRUE(files.Copy(m_streaming + "/cfg.json", "cfg/a.json"));
    EXPECT_EQ(ReadFile(m_persist + "/cfg/a.json"), "{\"k\": 1}");
    // The source may be a full package path, a name found along the search paths or a full path in
    // the data folder; the destination may be relative to the data folder or a full path inside
    // it.
    EXPECT_TRUE(files.Copy("sub/b.txt", m_persist + "/b.txt"));
    EXPECT_EQ(ReadFile(m_persist + "/b.txt"), "beta");
    EXPECT_TRUE(files.Copy(m_persist + "/b.txt", "cfg/b2.txt"));
    EXPECT_EQ(ReadFile(m_persist + "/cfg/b2.txt"), "beta");

    std::string error;
    // Copy does not create missing folders, which is why the cases above make cfg first. The error
    // text names the destination.
    EXPECT_FALSE(files.Copy("sub/b.txt", "no/such/folder.txt", &error));
    EXPECT_NE(error.find("no/such/folder.txt"), std::string::npos) << error;
}

TEST_F(FileUtilsTest, CopyRefusalsAreLogged) {
    FileUtils& files = FileUtils::Instance();
    const std::string gone = m_persist + "/gone.txt";
    struct Case {
        std::string src;
        std::string dest;
        std::string line;
    };
    for (const Case& c : {Case{"", "x.txt", "Source path or destination path can not null when copy"},
                          Case{"sub/b.txt", "", "Source path or destination path can not null when copy"},
                          Case{"a", "a", "Source path and destination path can not same when copy : a"},
                          Case{gone, "x.txt", "Source file not exists persistentDataPath : " + gone},
                          Case{"missing.txt", "x.txt", ""}}) {
        // A fresh capture for each case, so that a line logged by an earlier case cannot satisfy
        // this one.
        LogCapture log;
        EXPECT_FALSE(files.Copy(c.src, c.dest)) << c.src;
        // A relative source that is not found is refused without an error in the log, unlike a
        // missing file given by its full path in the data folder.
        if (c.line.empty()) {
            EXPECT_EQ(log.Errors(), 0);
        } else {
            EXPECT_TRUE(log.Has(c.line)) << c.src;
        }
    }
    EXPECT_FALSE(fs::exists(m_persist + "/x.txt"));
}

// Paths that only look like the persistent folder by text: before, "persist2/..." and "persist/../..."
// counted as inside (a write or read outside the folder); now they are judged by path components.
TEST_F(FileUtilsTest, PathsOutsideThePersistentFolderAreNeitherWrittenNorReadFromDisk) {
    FileUtils& files = FileUtils::Instance();
    // The sibling's path begins with the whole text of m_persist, so a plain prefix comparison
    // would take it for the inside.
    const std::string sibling = m_persist + "2";
    fs::create_directories(sibling);
    std::ofstream(sibling + "/secret.txt") << "secret";
    // The last one starts inside and climbs out: cfg/../../x.txt goes into cfg, back to the data
    // folder and then up to m_dir.
    for (const std::string& dest : {sibling + "/x.txt", m_persist + "/../x.txt", std::string("../x.txt"),
                                    std::string("cfg/../../x.txt")}) {
        LogCapture log;
        EXPECT_FALSE(files.Copy("sub/b.txt", dest)) << dest;
        EXPECT_TRUE(log.Has("Destination path must be inside persistentDataPath when copy : " + dest))
            << dest;
    }
    EXPECT_FALSE(fs::exists(sibling + "/x.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "x.txt"));
    // Inside after all: "a/../b.txt" is "b.txt".
    EXPECT_TRUE(files.Copy("sub/b.txt", "cfg/../b.txt"));
    // This test makes no cfg folder, so the ".." must be resolved in the text of the path: a POSIX
    // system would fail to open cfg/../b.txt as it stands.
    EXPECT_EQ(ReadFile(m_persist + "/b.txt"), "beta");

    // A sibling's file is no disk file of the data folder: it is looked up in the package, and missing.
    EXPECT_FALSE(files.IsFileInSearchPath(sibling + "/secret.txt"));
    EXPECT_EQ(files.GetDataFromFile(sibling + "/secret.txt"), std::nullopt);
    EXPECT_FALSE(files.IsFileInSearchPath(m_persist + "/../persist2/secret.txt"));
    EXPECT_TRUE(files.IsFileInSearchPath(m_persist + "/b.txt"));
    {
        LogCapture log;
        EXPECT_FALSE(files.Copy(sibling + "/secret.txt", "stolen.txt"));
    }
    EXPECT_FALSE(fs::exists(m_persist + "/stolen.txt"));
}

TEST_F(FileUtilsTest, FolderOperations) {
    FileUtils& files = FileUtils::Instance();
    const std::string root = m_persist + "/work";
    // Missing parent folders are created too. The second call shows that an existing folder counts
    // as success.
    ASSERT_TRUE(files.CreateDirectory(root + "/a/b"));
    EXPECT_TRUE(files.CreateDirectory(root + "/a/b"));
    m_dir.Write("persist/work/top.txt", "t");
    m_dir.Write("persist/work/a/b/deep.txt", "d");
    // Empties the folder at every depth but keeps the folder itself, whereas DeleteDirectory below
    // removes it as well.
    ASSERT_TRUE(files.CleanDirectory(root));
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_TRUE(fs::is_empty(root));

    m_dir.Write("persist/work/x.txt", "x");
    ASSERT_TRUE(files.Rename(root + "/x.txt", root + "/y.txt"));
    EXPECT_EQ(ReadFile(root + "/y.txt"), "x");
    EXPECT_FALSE(fs::exists(root + "/x.txt"));
    ASSERT_TRUE(files.DeleteDirectory(root));
    EXPECT_FALSE(fs::exists(root));

    // The root is gone by now, so each of these operations must fail and name the path concerned.
    std::string error;
    EXPECT_FALSE(files.CleanDirectory(root, &error));
    EXPECT_NE(error.find(root), std::string::npos);
    EXPECT_FALSE(files.DeleteDirectory(root, &error));
    EXPECT_NE(error.find(root), std::string::npos);
    EXPECT_FALSE(files.Rename(root + "/y.txt", root + "/z.txt", &error));
    EXPECT_NE(error.find("y.txt"), std::string::npos);
}

}  // namespace
