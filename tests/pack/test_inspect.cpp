/*
 * Runs the packer's inspect command on files of a real build and on damaged or foreign ones, and
 * checks the JSON report it prints. The fixture builds the standard content for each test, and
 * Inspect checks the exit status and parses the output. Good files give status 0 and their records
 * in file order. Damaged ones give status 1 but still a report that lists the errors, while files
 * that are no manifest give status 1 and no report.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content_fixture.h"
#include "support/log_capture.h"

namespace {
using namespace pack_test;
using testing_support::TempDir;
using json = nlohmann::json;

class InspectTest : public ::testing::Test {
  protected:
    // A failed ASSERT in SetUp keeps the test body from running, so a broken build isn't mistaken
    // for an inspect error.
    void SetUp() override {
        MakeContent(dir);
        ASSERT_EQ(Pack({"build", dir / "content", dir / "out"}).status, 0);
    }
    std::string server(const std::string& file) const { return dir / ("out/Bundles/Android/" + file); }
    // Runs inspect and parses its report.
    json Inspect(const std::string& file, int expectedStatus) {
        const PackRun r = Pack({"inspect", file});
        EXPECT_EQ(r.status, expectedStatus) << r.err << r.out;
        // With exceptions switched off, parse gives a discarded value for bad JSON, so the check
        // below can show the output that didn't parse.
        const json j = json::parse(r.out, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << r.out;
        return j;
    }
    TempDir dir;
    testing_support::LogCapture log;
};

TEST_F(InspectTest, PrintsEachKindOfFileWithItsRecordsInFileOrder) {
    const json manifest = Inspect(server("game"), 0);
    EXPECT_EQ(manifest["kind"], "manifest");
    EXPECT_EQ(manifest["version"], 7);
    EXPECT_EQ(manifest["useBinary"], true);
    ASSERT_EQ(manifest["bundles"].size(), 5u);
    EXPECT_EQ(manifest["bundles"][1]["name"], "ui/icons");
    EXPECT_EQ(manifest["bundles"][1]["deps"], json::array({0}));
    EXPECT_EQ(manifest["assets"][0]["path"], "Assets/ResSource/UI/Atlas.png");
    EXPECT_EQ(manifest["groups"][1]["name"], "battle");
    EXPECT_TRUE(manifest["errors"].empty());

    const json version = Inspect(server("game.version"), 0);
    EXPECT_EQ(version["kind"], "version");
    EXPECT_EQ(version["version"], 7);
    // The version file records the manifest's length in bytes.
    EXPECT_EQ(version["length"], std::filesystem::file_size(server("game")));
    // dump() writes the CRC as plain decimal digits, the form it has in the versioned file's name.
    EXPECT_EQ(Inspect(server("game_" + version["crc"].dump() + ".version"), 0)["crc"], version["crc"]);

    const json pack = Inspect(server("game.bin"), 0);
    EXPECT_EQ(pack["kind"], "pack");
    ASSERT_EQ(pack["records"].size(), 5u);
    // The pack holds the bundles in manifest order, so record i and bundle i must agree.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(pack["records"][i]["name"], manifest["bundles"][i]["name"]);
        EXPECT_EQ(pack["records"][i]["crc"], manifest["bundles"][i]["crc"]);
        EXPECT_EQ(pack["records"][i]["size"], manifest["bundles"][i]["size"]);
    }

    const json bundle = Inspect(server("ui/icons"), 0);
    EXPECT_EQ(bundle["kind"], "bundle");
    ASSERT_EQ(bundle["objects"].size(), 1u);
    EXPECT_EQ(bundle["objects"][0]["name"], "Assets/ResSource/UI/Icon.sprite");
    EXPECT_EQ(bundle["objects"][0]["type"], "sprite");
    EXPECT_EQ(bundle["objects"][0]["dependencies"], json::array({"Assets/ResSource/UI/Atlas.png"}));
    EXPECT_EQ(Inspect(server("data"), 0)["objects"].size(), 3u);
}

TEST_F(InspectTest, ReportsTheErrorsThatReadingMet) {
    std::string bytes;
    ASSERT_TRUE(engine::FileLayer::ReadAll(server("game.bin"), bytes));
    // Three bytes less damages just the last of the five records, number 4 counting from 0.
    dir.Write("cut.bin", bytes.substr(0, bytes.size() - 3));
    std::string flipped = bytes;
    // Flipping the lowest bit of the last byte keeps the length, so it is the content CRC that
    // gives the damage away.
    flipped[flipped.size() - 1] = static_cast<char>(flipped.back() ^ 1);
    dir.Write("flipped.bin", flipped);
    // Two fields, 7 and 120, stand where three are expected.
    dir.Write("short.version", "7,120");
    dir.Write("bad-manifest", "[Version]\n7\n[UseBinary]\nmaybe\n");
    ASSERT_TRUE(engine::FileLayer::ReadAll(server("lua"), bytes));
    dir.Write("cut-bundle", bytes.substr(0, bytes.size() / 2));
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"cut.bin", "record 4 (data): "},
        {"flipped.bin", "record 4 (data): content CRC"},
        {"short.version", "expected 3 fields, found 2"},
        {"bad-manifest", "maybe"},
        {"cut-bundle", "damaged bundle"},
    };
    for (const auto& c : cases) {
        const json report = Inspect(dir / c.file, 1);
        ASSERT_FALSE(report["errors"].empty()) << c.file;
        EXPECT_NE(report["errors"].dump().find(c.message), std::string::npos)
            << c.file << ": " << report["errors"];
    }
    EXPECT_EQ(Inspect(dir / "cut.bin", 1)["records"].size(), 4u)
        << "the whole records before the cut are listed";
    EXPECT_EQ(Pack({"inspect", dir / "none"}).status, 1);
}

TEST_F(InspectTest, SaysNotAManifestForOtherFiles) {
    dir.Write("picture.png", Png(2, 2));
    dir.Write("hello", "hello\n");
    dir.Write("empty", "");
    // Blank lines and CRLF endings ahead of the first section are accepted, unlike a wholly empty
    // file.
    dir.Write("with-blank-lines", "\r\n\n[Version]\r\n7\r\n");
    for (const char* file : {"picture.png", "hello", "empty"}) {
        const PackRun r = Pack({"inspect", dir / file});
        EXPECT_EQ(r.status, 1) << file;
        // Unlike a damaged file, a foreign one gets no report: standard output stays empty and the
        // message goes to standard error.
        EXPECT_EQ(r.out, "") << file;
        EXPECT_NE(r.err.find(dir / file + ": not a manifest"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Inspect(dir / "with-blank-lines", 0)["version"], 7);
}

}  // namespace
