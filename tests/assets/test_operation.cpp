/*
 * Runs the asset operations through the engine's frame step and checks how they are queued,
 * finished and reported. Started operations wait in a shared list that the frame step works
 * through within a time slice, and their completion callbacks fire from that step, not from Start.
 * The later tests run the concrete operations for download size, clearing, updating and
 * initializing on files in a temporary application folder.
 */
#include "assets/operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "assets/clear_versions.h"
#include "assets/download_versions.h"
#include "assets/get_download_size.h"
#include "assets/initialize_versions.h"
#include "assets/logger.h"
#include "assets/player_settings.h"
#include "assets/update_versions.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "assets_fixture.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using Strata::BundleInfo;
using Strata::Operation;
using Strata::OperationStatus;
using Strata::Updater;
using Strata::Versions;
using testing_support::LogCapture;

// Finishes on its second Update, so a test can see it pending after one frame and done after two.
class Steps : public Operation {
  public:
    int updates = 0;
    std::string_view typeName() const override { return "Steps"; }
    void Update() override {
        if (++updates == 2) Finish();
    }
};

class OperationTest : public ::testing::Test {
  protected:
    // Several tests match log text, so logging is switched on for each of them.
    void SetUp() override { Strata::Logger::Loggable = true; }
    void Frame() { app.engine.Step(1.0 / 30); }

    assets_test::AssetsApp app;
    LogCapture log;
};

TEST_F(OperationTest, TheFrameStepKeepsOrderStopsWithTheSliceAndCompletesOnce) {
    auto first = std::make_shared<Steps>();
    auto second = std::make_shared<Steps>();
    int completions = 0;
    first->completed = [&](Operation& o) {
        EXPECT_TRUE(o.isDone());
        ++completions;
    };
    first->Start();
    second->Start();
    first->Start();  // once only
    ASSERT_EQ(Operation::Processing().size(), 2u);

    Updater::time = Updater::Now() - 1;  // the slice is used up
    // With the slice spent, the step must update nothing and leave the queue in its order.
    Operation::UpdateOperations();
    EXPECT_EQ(first->updates, 0);
    EXPECT_EQ(Operation::Processing().front(), first);

    // Both operations need two updates and share the frames, so two frames empty the queue. The
    // third frame below proves that completion is not reported again.
    Frame();
    Frame();
    EXPECT_EQ(first->status, OperationStatus::Success);
    EXPECT_TRUE(Operation::Processing().empty());
    Frame();
    EXPECT_EQ(completions, 1);
    // The callback is cleared once it has run, which also lets go of whatever it captured.
    EXPECT_FALSE(first->completed);

    // Cancelling sets the error at once, but the operation is still queued; the next frame reports
    // it without calling Update.
    auto cancelled = std::make_shared<Steps>();
    cancelled->Start();
    cancelled->Cancel();
    EXPECT_EQ(cancelled->error, "User Cancel.");
    Frame();
    EXPECT_EQ(cancelled->updates, 0);
    EXPECT_TRUE(log.Has("Unable to complete Steps with error: User Cancel."));
}

TEST_F(OperationTest, AnOperationDoneInsideStartCompletesInTheNextFrameStep) {
    int completions = 0;
    // An empty list leaves nothing to measure, so Start already ends in success. The callback can
    // still be attached afterwards because it waits for the next frame.
    auto size = Versions::GetDownloadSizeAsync(std::span<const std::string>{});
    size->completed = [&](Operation&) { ++completions; };
    EXPECT_EQ(size->status, OperationStatus::Success);
    EXPECT_EQ(completions, 0);
    Frame();
    EXPECT_EQ(completions, 1);

    Versions::OfflineMode = true;
    const std::vector<std::string> names = {"game"};
    auto update = Versions::UpdateAsync(names);
    EXPECT_EQ(update->status, OperationStatus::Success);
    EXPECT_TRUE(update->assets.empty());
    auto download = Versions::DownloadAsync({});
    EXPECT_EQ(download->status, OperationStatus::Success);
    EXPECT_FLOAT_EQ(download->progress, 1);
}

TEST_F(OperationTest, GetDownloadSizeCountsEachMissingSavePathOnce) {
    Versions::SetPlayerAssets({"builtin"});
    auto make = [](std::string name, std::uint64_t size, std::uint32_t crc = 7) {
        BundleInfo b;
        b.name = std::move(name);
        b.size = size;
        b.crc = crc;
        return b;
    };
    // Both files are 5 bytes long but differ in content. The CRC of "present" is recorded for
    // both, so only "changed" fails the check.
    std::ofstream(Versions::GetDownloadDataPath("present")) << "12345";
    std::ofstream(Versions::GetDownloadDataPath("changed")) << "54321";
    const std::uint32_t presentCrc = Strata::Utility::ComputeCRC32(Versions::GetDownloadDataPath("present"));
    // "changed" has the size of its record but not its content: it is fetched.
    const BundleInfo bundles[] = {
        make("a", 10),         make("a", 10), make("builtin", 20),           make("present", 5, presentCrc),
        make("../escape", 30), make("b", 40), make("changed", 5, presentCrc)};
    auto size = std::make_shared<Strata::GetDownloadSize>();
    // The operation keeps pointers into the local array, which therefore has to outlive it.
    for (const auto& b : bundles) size->bundles.push_back(&b);
    size->Start();
    // The count covers every input, including the duplicate and the refused name; filtering
    // happens only while frames run.
    EXPECT_EQ(size->count(), 7);
    EXPECT_EQ(size->current(), "a");
    // Usually one frame; a loaded machine may use up the frame's real-time slice sooner.
    for (int frame = 0; frame < 100 && !size->isDone(); ++frame) Frame();
    ASSERT_EQ(size->status, OperationStatus::Success);
    EXPECT_EQ(size->current(), "");
    // 10 for "a" counted once, 40 for "b" and 5 for "changed" make 55. The built-in bundle, the
    // intact file and the name that climbs out of the folder add nothing.
    EXPECT_EQ(size->totalSize, 55u);
    ASSERT_EQ(size->result.size(), 3u);
    // Results follow the input order: "a", "b", then "changed".
    EXPECT_EQ(size->result[2].savePath, Versions::GetDownloadDataPath("changed"));
    EXPECT_EQ(size->result[0].savePath, Versions::GetDownloadDataPath("a"));
    EXPECT_EQ(size->result[0].url, Versions::GetDownloadURL("a"));
    EXPECT_EQ(size->result[0].crc, 7u);
    EXPECT_EQ(size->result[1].size, 40u);
    EXPECT_TRUE(log.Has("Refused bundle name '../escape'"));
}

TEST_F(OperationTest, ClearVersionsKeepsWhatTheActiveManifestsNeed) {
    app.WriteManifest(Versions::GetDownloadDataPath("game"), "game", 3, "1.0");
    auto manifest = std::make_shared<Strata::Manifest>();
    ASSERT_EQ(manifest->Load(Versions::GetDownloadDataPath("game")), "");
    manifest->name = "game";
    Versions::Override(manifest);
    for (const char* file : {"scenes.bundle", "stale", "game_123", "sub/stale"})
        app.dir.Write("data/Bundles/" + std::string(file), "x");

    auto clear = Versions::ClearAsync();
    // game, game.version, the two versioned copies Save wrote, scenes.bundle, stale and game_123; the
    // folder is not a file.
    EXPECT_EQ(clear->size, 7);
    Frame();
    ASSERT_EQ(clear->status, OperationStatus::Success);
    // The manifest, its version file and the bundle it names are needed. "sub/stale" survives only
    // because files inside subfolders are not considered.
    for (const char* kept : {"game", "game.version", "scenes.bundle", "sub/stale"})
        EXPECT_TRUE(fs::exists(Versions::GetDownloadDataPath(kept))) << kept;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Versions::DownloadDataPath))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // The versioned copies are gone along with the stale files. "bundles.records" is not one of
    // the seven files counted above, and clearing leaves it in place.
    EXPECT_EQ(left,
              (std::vector<std::string>{"bundles.records", "game", "game.version", "scenes.bundle", "sub"}));
}

TEST_F(OperationTest, UpdateVersionsJoinsTheFetchedVersions) {
    auto update = std::make_shared<Strata::UpdateVersions>();
    // The value -1 means that no version file was fetched, which must count as 0 in the joined
    // text. The list grows each round, so the names are m0, m1 and m2.
    for (int version : {3, 7, -1}) {
        auto file = Strata::ManifestFile::Create("m" + std::to_string(update->assets.size()), false);
        if (version >= 0) file->versionFile = Strata::ManifestVersionFile{0, version};
        update->assets.push_back(file);
    }
    EXPECT_EQ(update->version(), "3.7.0");
    EXPECT_TRUE(update->changed());  // no active manifest of those names
}

// One manifest exists and one does not. The operation as a whole must fail, yet the manifest that
// loaded still becomes active.
TEST_F(OperationTest, InitializeActivatesWhatLoadedAndReportsTheRest) {
    app.WriteManifest(app.dir / "app/assets/Bundles/game", "game", 4, "1.0");
    Strata::PlayerSettings settings;
    settings.manifests = {"game", "missing"};
    ASSERT_EQ(settings.Save(app.dir / "app/assets/PlayerSettings.json"), "");

    auto initialize = Versions::InitializeAsync();
    EXPECT_EQ(initialize->manifests, settings.manifests);
    for (int i = 0; i < 10 && !initialize->isDone(); ++i) Frame();
    ASSERT_EQ(initialize->status, OperationStatus::Failed);
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test; the reason after "with" is left open.
    EXPECT_EQ(
        initialize->error.rfind("Failed to load " + Versions::GetPlayerDataURL("missing") + " with ", 0), 0u)
        << initialize->error;
    // A single failure gives a single line of error text.
    EXPECT_EQ(initialize->error.find('\n'), std::string::npos);
    EXPECT_EQ(Versions::ManifestsVersion(), "4");
    EXPECT_TRUE(initialize->assets.empty());
}

}  // namespace
