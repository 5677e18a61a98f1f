/*
 * Unpacks hand-made packs and checks which files end up on disk. Record builds the bytes, Unpack
 * writes them to packs/game.bin and steps the engine until the operation ends, and Files lists the
 * result. A successful unpack removes the pack; a failed one leaves it.
 */
#include "assets/unpack_binary.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/crc32.h"
#include "assets/versions.h"
#include "assets_fixture.h"
#include "content_fixture.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using Strata::OperationStatus;
using Strata::Versions;

// One pack record: name (varint byte count, then the bytes), CRC-32 and size little-endian, content.
std::string Record(const std::string& name, const std::string& content) {
    std::string out;
    // Seven bits per byte, lowest first, with the high bit set while more follow: a length of 300
    // gives 0xAC, 0x02. The test for the end comes after the write, so an empty name still gets
    // its one zero byte.
    for (std::size_t n = name.size();; n >>= 7) {
        out += static_cast<char>((n & 0x7f) | (n >= 0x80 ? 0x80 : 0));
        if (n < 0x80) break;
    }
    out += name;
    Strata::CRC32 crc;
    crc.Accumulate(content);
    // Lowest byte first: 0x0102 in four bytes is 02 01 00 00.
    auto le = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    le(crc.crc(), 4);
    le(content.size(), 8);
    return out + content;
}

class UnpackBinaryTest : public ::testing::Test {
  protected:
    std::shared_ptr<Strata::UnpackBinary> Unpack(const std::string& bytes) {
        const std::string path = app.dir.Write("packs/game.bin", bytes);
        auto unpack = Versions::UnpackAsync(path);
        // Gives up after 2000 steps and returns the operation unfinished, so callers must assert
        // its status.
        for (int i = 0; i < 2000 && !unpack->isDone(); ++i) {
            app.engine.Step(1.0 / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return unpack;
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(app.dir.path()))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), app.dir.path()).generic_string());
        // Directory iteration has no fixed order, so the list is sorted before it is compared.
        std::sort(files.begin(), files.end());
        return files;
    }

    assets_test::AssetsApp app;
    testing_support::LogCapture log;
};

TEST_F(UnpackBinaryTest, WritesEveryRecordIntoThePacksFolder) {
    // Covers an empty file, a name that needs a new subfolder and content of 10000 bytes.
    const auto unpack =
        Unpack(Record("a", "alpha") + Record("ui/b", "") + Record("c", std::string(10000, 'c')));
    ASSERT_EQ(unpack->status, OperationStatus::Success) << unpack->error;
    EXPECT_EQ(Files(), (std::vector<std::string>{"packs/a", "packs/c", "packs/ui/b"}));
    EXPECT_EQ(assets_test::ReadFile(app.dir / "packs/c"), std::string(10000, 'c'));
    EXPECT_EQ(unpack->message(), "c");
}

TEST_F(UnpackBinaryTest, RefusesRecordsThatLeaveThePacksFolderBeforeWritingAnything) {
    for (const std::string bad : {"../escape", "/tmp/absolute", "ui/../../escape", "", "C:/escape"}) {
        // The harmless record comes first, so its absence afterwards shows that all names are
        // checked before anything is written. Records count from 0, which makes the bad one record
        // 1.
        const auto unpack = Unpack(Record("good", "g") + Record(bad, "evil"));
        ASSERT_EQ(unpack->status, OperationStatus::Failed) << bad;
        EXPECT_NE(unpack->error.find("record 1 (" + bad + ")"), std::string::npos) << unpack->error;
        EXPECT_NE(unpack->error.find(app.dir / "packs/game.bin"), std::string::npos) << unpack->error;
        EXPECT_EQ(Files(), std::vector<std::string>{"packs/game.bin"}) << bad;
    }
    // From the packs folder both "../escape" and "ui/../../escape" would land here.
    EXPECT_FALSE(fs::exists(app.dir / "escape"));
}

TEST_F(UnpackBinaryTest, AFailedWriteOrAMalformedLengthEndsTheOperation) {
    fs::create_directories(app.dir / "packs/taken");  // a folder where a bundle should go
    const auto write = Unpack(Record("first", "1") + Record("taken", "2"));
    ASSERT_EQ(write->status, OperationStatus::Failed);
    EXPECT_NE(write->error.find("Cannot write " + (app.dir / "packs") + "/taken from record 1 (taken)"),
              std::string::npos)
        << write->error;
    // The pack outlives the failed write.
    EXPECT_TRUE(fs::exists(app.dir / "packs/game.bin"));

    // Every byte has its high bit set, so the length announces another byte each time and never
    // ends.
    const auto malformed = Unpack(std::string(6, '\xff'));
    ASSERT_EQ(malformed->status, OperationStatus::Failed);
    EXPECT_NE(malformed->error.find("record 0 at byte 0 has a malformed name length"), std::string::npos)
        << malformed->error;
}

}  // namespace
