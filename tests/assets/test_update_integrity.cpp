// What the update installs is what the server published: manifests checked against their version files,
// resumes that notice a changed file, bundles current only by their recorded CRC, damaged bundles
// fetched again, and a full disk refused with the old content kept. Each fault is made by the devserver's
// switches or on the device's files, and the old content is shown to still load.
#include <unistd.h>

#include <fstream>

#include "assets/bundle_records.h"
#include "assets/download.h"
#include "assets/download_versions.h"
#include "assets/manifest_file.h"
#include "pipeline_fixture.h"

namespace {

using namespace pipeline_test;
using devserver::Fault;

const std::string kManifestPath = "/Bundles/Android/game";
const std::string kVersionPath = "/Bundles/Android/game.version";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IntegrityTest : public PipelineTest {
  protected:
    void SetUp() override {
        PipelineTest::SetUp();
        Strata::Download::MaxRetryTimes = 1;
        // Version 1 is installed: its bundles downloaded, its manifest active.
        Serve("v1");
        Update("1", false);
        TakeBundleRequests();
        Restart();
        Initialize();
    }
    void TearDown() override {
        Strata::Download::MaxRetryTimes = 3;
        Strata::DownloadVersions::FreeSpace = Strata::DownloadVersions::DefaultFreeSpace;
        PipelineTest::TearDown();
    }
    void Initialize() {
        auto initialize = Versions::InitializeAsync();
        RunToEnd(initialize);
        ASSERT_EQ(initialize->status, OperationStatus::Success) << initialize->error;
    }
    // The manifest's own faults; its version file is left alone (it shares the path prefix).
    void ManifestFault(Fault fault) {
        server->Faults().Add(Fault{.pathPrefix = kVersionPath});
        fault.pathPrefix = kManifestPath;
        server->Faults().Add(fault);
    }
    std::shared_ptr<Strata::UpdateVersions> FetchManifests() {
        const std::vector<std::string> manifests = {"game"};
        auto update = Versions::UpdateAsync(manifests);
        RunToEnd(update);
        return update;
    }
    // Size and download of what `update` fetched, then the switch when every file is in place.
    std::shared_ptr<Strata::DownloadVersions> DownloadAndSwitch(Strata::UpdateVersions& update) {
        auto size = Versions::GetDownloadSizeAsync(update, {});
        RunToEnd(size);
        auto download = Versions::DownloadAsync(size->result);
        RunToEnd(download);
        if (download->status == OperationStatus::Success) {
            EXPECT_EQ(update.Override(), "");
        }
        update.Dispose();
        return download;
    }
    // Version 1's content is active and its changed bundle still loads.
    void ExpectVersionOneUsable() {
        EXPECT_EQ(Versions::ManifestsVersion(), "1");
        EXPECT_EQ(ReadText(DataFile("game.version")),
                  ReadText(TheContent().ServerFolder("v1") + "/game.version"));
        auto tips = Strata::Asset::Load("Assets/ResSource/Text/Tips.txt", engine::AssetType::Text);
        ASSERT_TRUE(tips);
        ASSERT_EQ(tips->status, LoadableStatus::SuccessToLoad) << tips->error;
        EXPECT_EQ(tips->Get<engine::TextAsset>()->text(), "tips of version 1\n");
        tips->Release();
    }
    void ExpectUpdatedToVersionTwo() {
        Serve("v2");
        auto update = FetchManifests();
        ASSERT_EQ(update->status, OperationStatus::Success) << update->error;
        auto download = DownloadAndSwitch(*update);
        ASSERT_EQ(download->status, OperationStatus::Success) << download->error;
        EXPECT_EQ(Versions::ManifestsVersion(), "2");
    }
    // A copy of version 2's manifest with other bytes, under the v2 server folder.
    std::string WriteChangedManifest() {
        const std::string folder = TheContent().ServerFolder("v2");
        std::string text = ReadText(folder + "/game");
        text.replace(text.find("1.0"), 3, "1.1");
        std::ofstream(folder + "/game_changed", std::ios::binary) << text;
        return "Bundles/Android/game_changed";
    }
};

TEST_F(IntegrityTest, AManifestCutAndResumedAfterTheServersFileChangedIsRefused) {
    Serve("v2");
    const std::string changed = WriteChangedManifest();
    ManifestFault(Fault{.times = 1, .dropAfterBytes = 300});
    ManifestFault(Fault{.after = 1, .replaceWith = changed});
    auto update = FetchManifests();
    ASSERT_EQ(update->status, OperationStatus::Failed);
    const auto v2 = Strata::ManifestVersionFile::Read(TheContent().ServerFolder("v2") + "/game.version");
    EXPECT_NE(update->error.find("Manifest " + Versions::GetDownloadURL("game") +
                                 " does not match its version file"),
              std::string::npos)
        << update->error;
    EXPECT_NE(update->error.find(std::to_string(v2.crc)), std::string::npos) << update->error;
    update->Dispose();
    EXPECT_FALSE(fs::exists(Versions::GetTemporaryPath("Download/game")));
    ExpectVersionOneUsable();
    server->Faults().Clear();
    ExpectUpdatedToVersionTwo();
}

TEST_F(IntegrityTest, AnErrorPageServedAsTheManifestIsRefused) {
    Serve("v2");
    ManifestFault(Fault{.htmlPage = true});
    auto update = FetchManifests();
    ASSERT_EQ(update->status, OperationStatus::Failed);
    EXPECT_NE(update->error.find("does not match its version file"), std::string::npos) << update->error;
    update->Dispose();
    ExpectVersionOneUsable();
}

TEST_F(IntegrityTest, AVersionFileThatIsNotOneIsRefused) {
    Serve("v2");
    server->Faults().Add(Fault{.pathPrefix = kVersionPath, .htmlPage = true});
    auto update = FetchManifests();
    ASSERT_EQ(update->status, OperationStatus::Failed);
    EXPECT_NE(update->error.find("Version file " + Versions::GetDownloadURL("game.version") +
                                 " is not a version file"),
              std::string::npos)
        << update->error;
    update->Dispose();
    ExpectVersionOneUsable();
}

TEST_F(IntegrityTest, ARangeAnsweredFromAnotherStartIsReadAgainFromTheStart) {
    Serve("v2");
    ManifestFault(Fault{.times = 1, .dropAfterBytes = 300});
    ManifestFault(Fault{.times = 1, .after = 1, .rangeStart = 0});
    auto update = FetchManifests();
    ASSERT_EQ(update->status, OperationStatus::Success) << update->error;
    EXPECT_EQ(ReadText(Versions::GetTemporaryPath("Download/game")),
              ReadText(TheContent().ServerFolder("v2") + "/game"));
    DownloadAndSwitch(*update);
    EXPECT_EQ(Versions::ManifestsVersion(), "2");
}

TEST_F(IntegrityTest, ABundleWhoseRecordedCrcIsNotTheManifestsIsFetched) {
    // The device holds other content of the same size under "same" (as an older version would), and
    // its record says so.
    ASSERT_TRUE(Versions::GetBundle("same"));
    const Strata::BundleInfo same = *Versions::GetBundle("same");  // its crc and size are version 2's too
    std::ofstream(DataFile("same"), std::ios::binary | std::ios::trunc) << std::string(same.size, 'o');
    Strata::BundleRecords::Add("same", Utility::ComputeCRC32(DataFile("same")), same.size);
    ExpectUpdatedToVersionTwo();
    EXPECT_EQ(TakeBundleRequests(), (std::set<std::string>{"text", "added", "same"}));
    EXPECT_EQ(Strata::BundleRecords::Find("same")->crc, same.crc);
    EXPECT_EQ(Utility::ComputeCRC32(DataFile("same")), same.crc);
}

TEST_F(IntegrityTest, ADataFolderWithoutRecordsIsCheckedOnceAndRecorded) {
    fs::remove(DataFile(Strata::BundleRecords::kFileName));
    Restart();
    Initialize();
    ExpectUpdatedToVersionTwo();
    EXPECT_EQ(TakeBundleRequests(), (std::set<std::string>{"text", "added"}));
    EXPECT_TRUE(Strata::BundleRecords::Find("same"));
    EXPECT_TRUE(Strata::BundleRecords::Find("prefabs"));
}

TEST_F(IntegrityTest, ADamagedBundleIsDeletedAndFetchedAgainAtTheNextUpdate) {
    const std::uintmax_t size = fs::file_size(DataFile("text"));
    std::ofstream(DataFile("text"), std::ios::binary | std::ios::trunc) << std::string(size, 'x');
    auto tips = Strata::Asset::Load("Assets/ResSource/Text/Tips.txt", engine::AssetType::Text);
    ASSERT_TRUE(tips);
    EXPECT_EQ(tips->status, LoadableStatus::FailedToLoad);
    tips->Release();
    EXPECT_TRUE(log.Has("Deleted damaged bundle text"));
    EXPECT_FALSE(fs::exists(DataFile("text")));
    EXPECT_FALSE(Strata::BundleRecords::Find("text"));

    Restart();
    Initialize();
    Serve("v1");
    auto update = FetchManifests();
    auto download = DownloadAndSwitch(*update);
    ASSERT_EQ(download->status, OperationStatus::Success) << download->error;
    EXPECT_EQ(TakeBundleRequests(), (std::set<std::string>{"text"}));
    ExpectVersionOneUsable();
}

TEST_F(IntegrityTest, AnUpdateThatDoesNotFitIsRefusedBeforeAnyDownload) {
    Serve("v2");
    Strata::DownloadVersions::FreeSpace = [](const std::string&) { return std::optional<std::uint64_t>(10); };
    auto update = FetchManifests();
    ASSERT_EQ(update->status, OperationStatus::Success);
    auto download = DownloadAndSwitch(*update);
    ASSERT_EQ(download->status, OperationStatus::Failed);
    EXPECT_TRUE(download->storageFull);
    EXPECT_GE(download->neededSpace, download->totalSize);
    EXPECT_NE(download->error.find("Not enough storage for the update"), std::string::npos)
        << download->error;
    EXPECT_TRUE(TakeBundleRequests().empty());
    for (const char* kept : {"old", "text", "game", "game.version"})
        EXPECT_TRUE(fs::exists(DataFile(kept))) << kept;
    ExpectVersionOneUsable();
}

TEST_F(IntegrityTest, AWriteThatFailsForWantOfSpaceFailsCleanlyAndIsReported) {
    Serve("v2");
    // The partial file of "added" is the device that is always full. "text" arrives before it.
    const std::string partial =
        Strata::Download::PartialPath(Strata::DownloadVersions::StagedPath(DataFile("added")));
    fs::create_symlink("/dev/full", partial);
    auto update = FetchManifests();
    auto download = DownloadAndSwitch(*update);
    ASSERT_EQ(download->status, OperationStatus::Failed);
    EXPECT_TRUE(download->storageFull);
    EXPECT_NE(download->error.find("No space left on device (errno 28)"), std::string::npos)
        << download->error;
    EXPECT_NE(download->error.find(partial), std::string::npos) << download->error;
    EXPECT_TRUE(log.Has("Unable to download " + Versions::GetDownloadURL("added")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
    EXPECT_TRUE(fs::exists("/dev/full"));
    EXPECT_FALSE(fs::exists(DataFile("added")));
    ExpectVersionOneUsable();  // version 2's "text" waits beside version 1's until the switch
    const std::string staged = Strata::DownloadVersions::StagedPath(DataFile("text"));
    if (Strata::DownloadVersions::ParallelDownloads == 1) {
        EXPECT_TRUE(fs::exists(staged));
    } else {
        // Fetched beside "added": it arrived, or the failure cancelled it and its partial file waits.
        EXPECT_TRUE(fs::exists(staged) || fs::exists(Strata::Download::PartialPath(staged)));
    }
}

}  // namespace
