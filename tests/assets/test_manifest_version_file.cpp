/*
 * Checks the one-line version record kept beside a manifest, from both ends. A table of texts
 * drives the parser, and a real manifest is saved in a temporary folder so that the record can be
 * compared with a length and CRC taken from the bytes on disk.
 */
#include "assets/manifest_version_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "assets/manifest.h"
#include "assets/utility.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Strata::Manifest;
using Strata::ManifestVersionFile;
using testing_support::LogCapture;
using testing_support::TempDir;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ManifestVersionFile, ParsesThreeFieldsOrNothing) {
    struct Case {
        const char* text;
        std::int32_t version;
        std::uint32_t crc;
    };
    // Fewer than three fields leave both values at zero, but a non-numeric first field zeroes only
    // the version, so "x,100,7" still gives crc 7. The value 4000000000 does not fit a signed
    // 32-bit integer and needs unsigned parsing.
    const Case cases[] = {
        {"3,100,4000000000", 3, 4000000000u},
        {"3,100", 0, 0},
        {"", 0, 0},
        {"x,100,7", 0, 7},
        {"5,1,2\r\n", 5, 2},
        {"5,1,2,extra", 5, 2},
    };
    for (const auto& c : cases) {
        const auto file = ManifestVersionFile::Parse(c.text);
        EXPECT_EQ(file.version, c.version) << c.text;
        EXPECT_EQ(file.crc, c.crc) << c.text;
    }
    const auto missing = ManifestVersionFile::Read("/no/such/file.version");
    EXPECT_EQ(missing.version, 0);
    EXPECT_EQ(missing.crc, 0u);
}

TEST(ManifestVersionFile, SaveVersionWritesTheVersionFileAndVersionedCopies) {
    TempDir dir;
    Manifest m;
    m.version = 9;
    m.AddAsset("Assets/a.txt");
    const auto first = m.Save(dir / "game");
    ASSERT_TRUE(first.ok()) << first.error;

    const auto crc = Strata::Utility::ComputeCRC32(dir / "game");
    const auto length = std::filesystem::file_size(dir / "game");
    EXPECT_EQ(first.versionedName, "game_" + std::to_string(crc));
    const std::string line = "9," + std::to_string(length) + "," + std::to_string(crc);
    EXPECT_EQ(ReadText(dir / "game.version"), line);
    EXPECT_EQ(ReadText(dir / (first.versionedName + ".version")), line);
    EXPECT_EQ(ReadText(dir / first.versionedName), ReadText(dir / "game"));

    // A second save of the same content must keep the versioned name and log that nothing changed;
    // the capture starts after the first save so only the second can satisfy it.
    LogCapture log;
    const auto second = m.Save(dir / "game");
    EXPECT_EQ(second.versionedName, first.versionedName);
    EXPECT_TRUE(log.Has("Version not changed."));
}

TEST(ManifestVersionFile, SaveVersionNeedsTheManifestFile) {
    Manifest m;
    EXPECT_FALSE(m.SaveVersion("/no/such/folder/game").ok());
}

}  // namespace
