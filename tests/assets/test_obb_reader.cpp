/*
 * Exercises the reader of a zip expansion file against an archive built with libzip for each test.
 * The archive path comes from the platform SDK and stays the same for the whole process, so the
 * fixture rewrites the file and drops the reader singleton before a test asks for it. The tests
 * then look entries up by full path, read and stream them, copy them below the persistent data
 * folder, and repeat this on a damaged and a removed archive.
 */
#include "assets/obb_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/application.h"
#include "sdk/native_library.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using LuaFramework::ObbReader;
using testing_support::LogCapture;
using testing_support::TempDir;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A linear congruential generator with a fixed seed, so the bytes are the same in every run. It
// keeps bits 16 to 23 of the state, and the comma operator puts both assignments in the loop body.
std::string Noise(std::size_t length) {
    std::string s(length, '\0');
    std::uint32_t x = 99;
    for (char& c : s) x = x * 1103515245 + 12345, c = static_cast<char>(x >> 16);
    return s;
}

// The path the platform SDK reports for the expansion file: the sandbox library of this build answers
// with a file in a folder of this process, set before the library loads. Empty without kvocore.
std::string PlatformObbPath() {
#ifdef KVOCORE_DIR
    // The static initializer runs once per process, because the environment variable has to be in
    // place before the library reads it. The folder is static too, so the reported path stays
    // usable for every test.
    static const std::string path = [] {
        static TempDir dir;
        const std::string obb = dir / "main.obb";
        setenv("KVOCORE_SANDBOX",
               dir.Write("sandbox.json", R"({"device": {"obb_path": ")" + obb + R"("}})").c_str(), 1);
        Kvo::NativeLibrary::SetKvocoreFolder(KVOCORE_DIR);
        return obb;
    }();
    return path;
#else
    return "";
#endif
}

// An expansion file with a folder entry, a small file and a file larger than several copy pieces; the
// large one is stored so a test can damage its bytes.
class ObbReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_obb = PlatformObbPath();
        if (m_obb.empty()) GTEST_SKIP() << "kvocore is not part of this build";
        // Three whole pieces plus 123 bytes make a copy loop go round several times and end on a
        // short piece.
        m_big = Noise(3 * ObbReader::kCopyPiece + 123);
        zip_t* z = zip_open(m_obb.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        ASSERT_NE(z, nullptr);
        zip_dir_add(z, "res/", 0);
        zip_file_add(z, "res/a.txt", zip_source_buffer(z, "alpha", 5, 0), 0);
        // The last argument 0 of zip_source_buffer leaves the buffer with the caller, and libzip
        // reads it only in zip_close, so m_big must not change before that call.
        const zip_int64_t big =
            zip_file_add(z, "big.bin", zip_source_buffer(z, m_big.data(), m_big.size(), 0), 0);
        zip_set_file_compression(z, big, ZIP_CM_STORE, 0);
        ASSERT_EQ(zip_close(z), 0);
        fs::create_directories(m_dir / "persist/cfg");
        engine::Application::SetPersistentDataPath(m_dir / "persist");
        // Makes the next Instance() open the archive just written instead of keeping a reader from
        // before.
        ObbReader::DestroyInstance();
    }
    void TearDown() override {
        ObbReader::DestroyInstance();
        engine::Application::Reset();
    }

    TempDir m_dir;
    std::string m_obb;
    std::string m_big;
};

TEST_F(ObbReaderTest, FindsEntriesByFullPath) {
    // The capture has to exist before the first Instance() call, since opening the archive is what
    // logs the line checked next.
    LogCapture log;
    ObbReader& reader = ObbReader::Instance();
    EXPECT_TRUE(log.Has("obbreader "));
    EXPECT_EQ(reader.ObbPath(), m_obb);
    EXPECT_EQ(reader.AssetsPath(), m_obb);
    EXPECT_TRUE(reader.Contains(m_obb + "/res/a.txt"));
    EXPECT_TRUE(reader.Contains(m_obb + "/res/a.txt"));  // now from the cache
    // Backslashes are accepted as separators and find the same entry.
    EXPECT_TRUE(reader.Contains(m_obb + "\\res\\a.txt"));
    EXPECT_EQ(reader.PathTransform(m_obb + "/res/a.txt"), "res/a.txt");
    EXPECT_FALSE(reader.Contains(m_obb + "/res/missing.txt"));
    EXPECT_FALSE(reader.Contains("res/a.txt"));  // not a full path: no entry
    EXPECT_FALSE(reader.Contains(m_obb + "/"));

    EXPECT_EQ(reader.ReadAll(m_obb + "/res/a.txt"), "alpha");
    EXPECT_EQ(reader.ReadAll(m_obb + "/big.bin"), m_big);
    EXPECT_FALSE(reader.ReadAll(m_obb + "/nope").has_value());
    auto stream = reader.GetInputStream(m_obb + "/big.bin");
    ASSERT_NE(stream, nullptr);
    std::ostringstream copy;
    copy << stream->rdbuf();
    EXPECT_EQ(copy.str(), m_big);
    EXPECT_EQ(reader.GetInputStream(m_obb + "/nope"), nullptr);

    const auto folder = reader.GetEntry(m_obb + "/res/");
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->isDirectory);
    const auto file = reader.GetEntry(m_obb + "/big.bin");
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->isDirectory);
    EXPECT_EQ(file->size, m_big.size());
    EXPECT_FALSE(reader.GetEntry(m_obb + "/nope").has_value());
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(ObbReaderTest, CopyFileWritesUnderThePersistentFolder) {
    LogCapture log;
    ObbReader& reader = ObbReader::Instance();
    const std::string persist = m_dir / "persist";
    // The destination already exists with other content, so the copy has to replace it completely,
    // not append or refuse.
    std::ofstream(persist + "/cfg/big.bin") << "old content";
    EXPECT_TRUE(reader.CopyFile(m_obb + "/big.bin", "cfg/big.bin"));
    EXPECT_EQ(ReadFile(persist + "/cfg/big.bin"), m_big);
    // An absolute destination that starts with the persistent folder is taken as it is, while the
    // relative one above was placed below that folder.
    EXPECT_TRUE(reader.CopyFile(m_obb + "/res/a.txt", persist + "/a.txt"));
    EXPECT_EQ(ReadFile(persist + "/a.txt"), "alpha");

    // Neither a folder entry nor a missing one can be copied, and a refused copy must not leave an
    // empty file behind. Both are ordinary false results and log no error.
    EXPECT_FALSE(reader.CopyFile(m_obb + "/res/", "folder"));
    EXPECT_FALSE(fs::exists(persist + "/folder"));
    EXPECT_FALSE(reader.CopyFile(m_obb + "/missing", "missing"));
    EXPECT_FALSE(fs::exists(persist + "/missing"));
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(ObbReaderTest, CopyFileRefusesDestinationsOutsideThePersistentFolder) {
    ObbReader& reader = ObbReader::Instance();
    const std::string persist = m_dir / "persist";
    // Four ways out: a relative climb, a climb from inside the folder, a path that merely contains
    // the persistent folder further in, and the folder itself. For example,
    // persist/cfg/../../escaped.txt resolves to escaped.txt beside persist, so checking the prefix
    // alone would let it through.
    for (const std::string& dest : {std::string("../escaped.txt"), persist + "/cfg/../../escaped.txt",
                                    m_dir / "elsewhere" + persist + "/../escaped.txt", std::string(".")}) {
        LogCapture log;
        EXPECT_FALSE(reader.CopyFile(m_obb + "/res/a.txt", dest)) << dest;
        EXPECT_EQ(log.Count("ObbReader.CopyFile refuses a destination outside the persistent data folder"), 1)
            << dest;
    }
    EXPECT_FALSE(fs::exists(m_dir / "escaped.txt"));
    // An absolute path elsewhere does not contain the persistent folder, so it lands inside it.
    const std::string outside = m_dir / "outside.txt";
    // The copy is expected at the persistent folder followed by the whole outside path, so that
    // chain of folders is made first.
    fs::create_directories(persist + "/" + m_dir.str());
    EXPECT_TRUE(reader.CopyFile(m_obb + "/res/a.txt", outside));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(ReadFile(persist + "/" + outside), "alpha");
}

TEST_F(ObbReaderTest, DamagedAndMissingExpansionFilesGiveNothing) {
    std::string bytes = ReadFile(m_obb);
    // The big entry is stored uncompressed, so its bytes appear unchanged in the archive and 32 of
    // them are enough to find the place. The changed byte lies at kCopyPiece + 15 of the entry,
    // beyond the first piece, so a copy has already written good data when the damage shows.
    const std::string marker = m_big.substr(ObbReader::kCopyPiece + 10, 32);
    bytes[bytes.find(marker) + 5] ^= 0x5a;
    std::ofstream(m_obb, std::ios::binary | std::ios::trunc) << bytes;
    {
        LogCapture log;
        ObbReader& reader = ObbReader::Instance();
        EXPECT_EQ(reader.ReadAll(m_obb + "/res/a.txt"), "alpha");
        EXPECT_FALSE(reader.ReadAll(m_obb + "/big.bin").has_value());
        EXPECT_FALSE(reader.CopyFile(m_obb + "/big.bin", "big.bin"));
        EXPECT_FALSE(fs::exists(m_dir / "persist/big.bin"));  // no partial copy left
        auto stream = reader.GetInputStream(m_obb + "/big.bin");
        ASSERT_NE(stream, nullptr);
        std::string sink(m_big.size(), '\0');
        // Asks for one byte more than the entry holds, so the read has to reach the end, where
        // libzip compares the CRC. The mismatch must set badbit and not look like a normal end of
        // file.
        stream->read(sink.data(), static_cast<std::streamsize>(sink.size() + 1));
        EXPECT_TRUE(stream->bad());
        EXPECT_GE(log.Errors(), 3);
    }
    // The open reader is dropped before the file is removed, so the next Instance() has to open
    // the path again and fail.
    ObbReader::DestroyInstance();
    fs::remove(m_obb);
    LogCapture log;
    ObbReader& reader = ObbReader::Instance();
    EXPECT_TRUE(log.Has("obbreader cannot open " + m_obb));
    EXPECT_FALSE(reader.Contains(m_obb + "/res/a.txt"));
    EXPECT_FALSE(reader.ReadAll(m_obb + "/res/a.txt").has_value());
    EXPECT_EQ(reader.GetInputStream(m_obb + "/res/a.txt"), nullptr);
}

TEST_F(ObbReaderTest, ThePathIsTheOneThePlatformReports) {
    // The application's own data path points elsewhere, and the reader must still follow the path
    // from the SDK.
    engine::Application::SetDataPath("/data/app/game.apk");
    EXPECT_EQ(ObbReader::ExpansionFilePath(), m_obb);
    EXPECT_EQ(ObbReader::Instance().ObbPath(), m_obb);
}

}  // namespace
