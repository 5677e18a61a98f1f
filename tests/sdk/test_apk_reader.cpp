/*
 * Checks how the packaged assets are found, described, read whole and streamed, over a zip and
 * over a plain folder. MakePackage writes the package, Install makes it the current one, and only
 * then is ApkReader::Instance() called, because the reader is set up from the application paths in
 * force at that moment. The reader and the engine state behind it are shared by the whole process,
 * so the fixture drops them around each test. The last two tests cover a package with a damaged
 * entry and one that does not exist.
 */
#include "sdk/apk_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>

#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/file_layer.h"
#include "engine/scene_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {
using LuaFramework::ApkReader;
using testing_support::LogCapture;
using testing_support::TempDir;

const char* kAppJson = R"({"productName": "t", "scenes": ["scenes/Boot.scene"]})";

// Repeatable filler: the fixed seed and the 32-bit wrap-around give the same bytes on every run.
// The bytes hardly repeat, so a 32-byte slice is enough to locate a position in the finished
// archive.
std::string Noise(std::size_t length) {
    std::string s(length, '\0');
    std::uint32_t x = 7;
    for (char& c : s) x = x * 1103515245 + 12345, c = static_cast<char>(x >> 16);
    return s;
}

// The installed package: app.json, a library outside the assets and a few streaming assets. As a zip,
// big.bin is stored so a test can damage its bytes.
std::string MakePackage(const TempDir& dir, const std::string& relative, bool archive,
                        const std::string& big) {
    const std::vector<std::pair<std::string, std::string>> files = {{"app.json", kAppJson},
                                                                    {"lib/game.so", "elf"},
                                                                    {"assets/a.txt", "alpha"},
                                                                    {"assets/sub/b.txt", "beta"},
                                                                    {"assets/big.bin", big}};
    const std::string path = dir / relative;
    if (!archive) {
        for (const auto& [name, content] : files) dir.Write(relative + "/" + name, content);
        return path;
    }
    // zip_open creates the archive but not the folders above it, and the relative path may hold
    // one, as "assets/game.apk" does.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    EXPECT_NE(z, nullptr);
    // An explicit folder entry, so the archive holds a name that is a directory next to the
    // ordinary files.
    zip_dir_add(z, "assets/sub/", 0);
    for (const auto& [name, content] : files) {
        // The source only points at the string's bytes (the final 0 means libzip does not own
        // them), and they are read during zip_close. The files vector must therefore outlive that
        // call.
        const zip_int64_t i =
            zip_file_add(z, name.c_str(), zip_source_buffer(z, content.data(), content.size(), 0), 0);
        zip_set_file_compression(z, i, ZIP_CM_STORE, 0);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

void Install(const std::string& path) {
    engine::AppPackage package;
    std::string error;
    // A failed ASSERT leaves only this helper, before the package is installed; the calling test
    // carries on.
    ASSERT_TRUE(engine::AppPackage::Open(path, package, error)) << error;
    package.Install();
}

class ApkReaderTest : public ::testing::Test {
  protected:
    void SetUp() override { ApkReader::DestroyInstance(); }
    void TearDown() override {
        // The reader goes first and the archives are closed while m_dir still exists, since
        // members are destroyed only after TearDown.
        ApkReader::DestroyInstance();
        engine::FileLayer::CloseArchives();
        engine::SceneManager::Reset();
        engine::Application::Reset();
    }
    TempDir m_dir;
    std::string m_big = Noise(50000);
};

// Runs for a zip package (true) and a folder package (false).
class ApkReaderPackageTest : public ApkReaderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ApkReaderPackageTest, FindsAssetsByStreamingPathOrName) {
    // The package sits under a folder named "assets": only the streaming-assets path itself is cut off.
    Install(MakePackage(m_dir, GetParam() ? "assets/game.apk" : "assets/game", GetParam(), m_big));
    const std::string streaming = engine::Application::streamingAssetsPath();
    LogCapture log;
    ApkReader& reader = ApkReader::Instance();
    EXPECT_TRUE(log.Has("apkreader "));
    for (const std::string& path : {streaming + "/sub/b.txt", streaming + "\\sub\\b.txt",
                                    std::string("sub/b.txt"), std::string("sub\\b.txt")})
        EXPECT_TRUE(reader.Contains(path)) << path;
    // The package does hold app.json and lib/game.so, but outside the streaming assets, so neither
    // the bare name nor a ".." path may reach them.
    for (const std::string& path :
         {std::string("app.json"), streaming + "/../app.json", std::string("../app.json"),
          std::string("lib/game.so"), streaming + "/missing.txt"})
        EXPECT_FALSE(reader.Contains(path)) << path;

    EXPECT_EQ(reader.ReadAll(streaming + "/a.txt"), "alpha");
    EXPECT_EQ(reader.ReadAll("big.bin"), m_big);
    EXPECT_FALSE(reader.ReadAll("missing.txt").has_value());
    auto stream = reader.GetInputStream(streaming + "/big.bin");
    ASSERT_NE(stream, nullptr);
    std::ostringstream copy;
    copy << stream->rdbuf();
    EXPECT_EQ(copy.str(), m_big);
    EXPECT_EQ(reader.GetInputStream("missing.txt"), nullptr);

    const auto entry = reader.GetEntry(streaming + "/sub/b.txt");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, "assets/sub/b.txt");
    EXPECT_EQ(entry->size, 4u);
    EXPECT_FALSE(entry->isDirectory);
    EXPECT_FALSE(reader.GetEntry("missing.txt").has_value());
    EXPECT_EQ(log.Errors(), 0);
}

// Bool() yields false and true, so each parameterised test runs as Folder and as Zip.
INSTANTIATE_TEST_SUITE_P(ZipAndFolder, ApkReaderPackageTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Zip" : "Folder"; });

TEST_F(ApkReaderTest, DamagedEntryGivesNothing) {
    const std::string path = MakePackage(m_dir, "game.apk", true, m_big);
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Flips bits in byte 30003 of big.bin (30000 for the slice plus 3). As the entry is stored,
    // its data appears unchanged in the archive and can be searched for; the entry's size and
    // recorded checksum stay as they were.
    bytes[bytes.find(m_big.substr(30000, 32)) + 3] ^= 0x5a;
    // The temporary stream is flushed and closed at the end of this statement, so Install opens
    // the complete file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    Install(path);
    LogCapture log;
    ApkReader& reader = ApkReader::Instance();
    EXPECT_EQ(reader.ReadAll("a.txt"), "alpha");
    EXPECT_FALSE(reader.ReadAll("big.bin").has_value());
    EXPECT_TRUE(log.Has("apkreader cannot read assets/big.bin"));
    auto stream = reader.GetInputStream("big.bin");
    ASSERT_NE(stream, nullptr);
    // One byte more than the entry holds, so the read must run past the last byte, to where the
    // damage has to show.
    std::string sink(m_big.size() + 1, '\0');
    stream->read(sink.data(), static_cast<std::streamsize>(sink.size()));
    // Opening the stream succeeds; the damage is reported while reading, as bad() and not as a
    // mere end of file.
    EXPECT_TRUE(stream->bad());
}

TEST_F(ApkReaderTest, MissingPackageHoldsNothing) {
    // The paths are set by hand because AppPackage::Open is not expected to succeed for a file
    // that does not exist.
    engine::Application::SetDataPath(m_dir / "none.apk");
    engine::Application::SetStreamingAssetsPath(m_dir / "none.apk!/assets");
    LogCapture log;
    ApkReader& reader = ApkReader::Instance();
    EXPECT_TRUE(log.Has("apkreader cannot open the package " + m_dir / "none.apk"));
    EXPECT_FALSE(reader.Contains("a.txt"));
    EXPECT_FALSE(reader.ReadAll("a.txt").has_value());
    EXPECT_EQ(reader.GetInputStream("a.txt"), nullptr);
}

}  // namespace
