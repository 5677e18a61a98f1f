// The update pipeline end to end: content version 1 built into an application package, version 2 (one
// bundle changed, one added, one removed) built onto an update server folder served on 127.0.0.1, and
// the operations run frame by frame under the manual clock: initialise, update, size, download,
// activate, clear; then assets of the new content loaded and released.
#include "pipeline_fixture.h"

namespace {

using namespace pipeline_test;

TEST_F(PipelineTest, UpdatesFromVersionOneToTwoAndLoadsTheNewContent) {
    // A first start downloads version 1's bundles, which are not built in.
    Serve("v1");
    Update("1", false);
    EXPECT_EQ(TakeBundleRequests(), (std::set<std::string>{"prefabs", "text", "same", "old"}));
    ASSERT_TRUE(fs::exists(DataFile("old")));

    // The server moves to version 2.
    Restart();
    Serve("v2");
    const auto missing = Update("2", true);
    std::set<std::string> sized;
    const auto& server2 = TheContent().ServerFolder("v2");
    for (const auto& info : missing) {
        const std::string name = fs::path(info.savePath).filename().string();
        sized.insert(name);
        EXPECT_EQ(info.savePath, DataFile(name));
        EXPECT_EQ(info.url, Versions::DownloadURL + "Android/" + name);
        EXPECT_EQ(info.size, fs::file_size(server2 + "/" + name)) << name;
        EXPECT_EQ(info.crc, Utility::ComputeCRC32(server2 + "/" + name)) << name;
        EXPECT_EQ(fs::file_size(info.savePath), info.size) << name;
        EXPECT_EQ(Utility::ComputeCRC32(info.savePath), info.crc) << name;
    }
    EXPECT_EQ(sized, (std::set<std::string>{"text", "added"}));
    EXPECT_EQ(TakeBundleRequests(), sized);
    EXPECT_FALSE(fs::exists(DataFile("old")));
    for (const char* kept : {"prefabs", "same", "text", "added", "game", "game.version"})
        EXPECT_TRUE(fs::exists(DataFile(kept))) << kept;
    EXPECT_FALSE(fs::exists(DataFile("ui")));  // built in, never downloaded

    // The changed bundle's asset has its new content.
    auto tips = Asset::Load("Assets/ResSource/Text/Tips.txt", engine::AssetType::Text);
    ASSERT_TRUE(tips);
    ASSERT_EQ(tips->status, LoadableStatus::SuccessToLoad) << tips->error;
    EXPECT_EQ(tips->Get<engine::TextAsset>()->text(), "tips of version 2, a little longer\n");

    // A template by short name and by full path is one object, holding one bundle.
    auto byName = Asset::LoadAsync("Hero", engine::AssetType::NodeTemplate);
    auto byPath = Asset::LoadAsync("Assets/Prefabs/Hero.prefab", engine::AssetType::NodeTemplate);
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName, byPath);
    ASSERT_TRUE(StepUntil([&] { return byName->isDone(); }));
    ASSERT_EQ(byName->status, LoadableStatus::SuccessToLoad) << byName->error;
    EXPECT_EQ(byName->referenceCount(), 2);
    const auto hero = byName->Get<engine::NodeTemplate>();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->description().children.size(), 1u);
    const auto prefabs = Bundle::Cache().at("prefabs");
    EXPECT_EQ(prefabs->referenceCount(), 1);
    EXPECT_EQ(prefabs->typeName(), "LocalBundle");  // downloaded before, read from the data folder

    byName->Release();
    byPath->Release();
    tips->Release();
    EXPECT_EQ(byName->referenceCount(), 0);
    StepUntil([&] { return byName->status == LoadableStatus::Unloaded && Bundle::Cache().empty(); });
    EXPECT_EQ(byName->status, LoadableStatus::Unloaded);
    EXPECT_EQ(prefabs->status, LoadableStatus::Unloaded);
    EXPECT_EQ(prefabs->referenceCount(), 0);
    EXPECT_TRUE(Bundle::Cache().empty());
    EXPECT_TRUE(Asset::Cache().empty());
    EXPECT_FALSE(hero->isLoaded());  // unloaded with its bundle
    EXPECT_EQ(log.Count("Unable to"), 0);

    // Starting again against the same server downloads nothing.
    Restart();
    Serve("v2");
    EXPECT_TRUE(Update("2", false).empty());
    EXPECT_TRUE(TakeBundleRequests().empty());
}

TEST_F(PipelineTest, ABundleNotOnTheDeviceIsDownloadedWhenItsAssetLoads) {
    Serve("v2");
    auto initialize = Versions::InitializeAsync();
    RunToEnd(initialize);
    const std::vector<std::string> manifests = {"game"};
    auto update = Versions::UpdateAsync(manifests);
    RunToEnd(update);
    ASSERT_EQ(update->Override(), "");
    update->Dispose();

    // Synchronous: blocks until the transfer is over.
    auto added = Asset::Load("Assets/ResSource/Added/New.txt", engine::AssetType::Text);
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, LoadableStatus::SuccessToLoad) << added->error;
    EXPECT_EQ(added->Get<engine::TextAsset>()->text(), "new in version 2\n");
    EXPECT_EQ(Bundle::Cache().at("added")->typeName(), "DownloadBundle");
    EXPECT_EQ(Versions::GetBundlePathOrURL(*Versions::GetBundle("added")), DataFile("added"));

    // Asynchronous.
    auto tips = Asset::LoadAsync("Assets/ResSource/Text/Tips.txt", engine::AssetType::Text);
    ASSERT_TRUE(StepUntil([&] { return tips->isDone(); }));
    ASSERT_EQ(tips->status, LoadableStatus::SuccessToLoad) << tips->error;
    EXPECT_EQ(tips->Get<engine::TextAsset>()->text(), "tips of version 2, a little longer\n");
    EXPECT_EQ(TakeBundleRequests(), (std::set<std::string>{"added", "text"}));
    added->Release();
    tips->Release();
}

TEST_F(PipelineTest, StartupInitialisesAndWithAutoUpdateActivatesTheServersVersions) {
    Serve("v2");
    auto* startup = engine.CreateNode("Boot")->AddComponent<Strata::Startup>();
    startup->downloadURL = Versions::DownloadURL;
    startup->autoUpdate = true;
    startup->loggable = true;
    Versions::DownloadURL.clear();  // Startup sets it once the built-in manifests are active
    bool finished = false;
    startup->onFinished.push_back([&] { finished = true; });
    ASSERT_TRUE(StepUntil([&] { return finished; }));
    EXPECT_TRUE(log.Has("Success to initialize Runtime with:"));
    EXPECT_TRUE(log.Has("Manifests Version: 1"));
    EXPECT_TRUE(log.Has("Success to update versions with version: 2"));
    EXPECT_EQ(Versions::ManifestsVersion(), "2");
    EXPECT_TRUE(fs::exists(DataFile("game.version")));
    EXPECT_TRUE(TakeBundleRequests().empty());  // only the manifest is fetched
}

// The pack of version 2, unpacked in a folder of its own.
class UnpackTest : public PipelineTest {
  protected:
    std::string CopyPack(std::uintmax_t keep = 0) {
        fs::create_directories(folder);
        const std::string pack = folder + "/game.bin";
        fs::copy_file(TheContent().ServerFolder("v2pack") + "/game.bin", pack,
                      fs::copy_options::overwrite_existing);
        if (keep) fs::resize_file(pack, keep);
        return pack;
    }
    std::shared_ptr<Strata::UnpackBinary> Unpack(const std::string& pack) {
        auto unpack = Versions::UnpackAsync(pack);
        unpack->updated = [this](const std::string& message, float) { messages.push_back(message); };
        RunToEnd(unpack);
        return unpack;
    }

    const std::string folder = sandbox / "unpack";
    std::vector<std::string> messages;
};

TEST_F(UnpackTest, APackUnpacksToTheSameBundles) {
    const auto unpack = Unpack(CopyPack());
    ASSERT_EQ(unpack->status, OperationStatus::Success) << unpack->error;
    EXPECT_FLOAT_EQ(unpack->progress, 1);
    EXPECT_FALSE(fs::exists(folder + "/game.bin"));
    EXPECT_FALSE(messages.empty());
    const auto& server = TheContent().ServerFolder("v2");
    for (const char* name : {"ui", "prefabs", "text", "same", "added"})
        EXPECT_EQ(assets_test::ReadFile(folder + "/" + name), assets_test::ReadFile(server + "/" + name))
            << name;

    // Bundles already there with the right size and CRC are not written again.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& entry : fs::directory_iterator(folder)) fs::last_write_time(entry.path(), old);
    const auto again = Unpack(CopyPack());
    ASSERT_EQ(again->status, OperationStatus::Success) << again->error;
    EXPECT_FLOAT_EQ(again->progress, 1);
    EXPECT_FALSE(fs::exists(folder + "/game.bin"));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(fs::last_write_time(entry.path()), old) << entry.path();
}

TEST_F(UnpackTest, ATruncatedPackFailsNamingThePackAndTheRecordAndWritesNothing) {
    const auto whole = fs::file_size(TheContent().ServerFolder("v2pack") + "/game.bin");
    for (const std::uintmax_t keep : {whole - 3, std::uintmax_t{9}, std::uintmax_t{1}}) {
        const std::string pack = CopyPack(keep);
        const auto unpack = Unpack(pack);
        ASSERT_EQ(unpack->status, OperationStatus::Failed) << keep;
        EXPECT_NE(unpack->error.find(pack), std::string::npos) << unpack->error;
        EXPECT_NE(unpack->error.find("ends inside record"), std::string::npos) << unpack->error;
        EXPECT_TRUE(fs::exists(pack));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << keep;
        EXPECT_TRUE(log.Has("Unable to complete UnpackBinary with error: " + unpack->error));
    }
    const auto last = Unpack(CopyPack(whole - 3));
    EXPECT_NE(last->error.find("record 4 (added)"), std::string::npos) << last->error;
    const auto missing = Unpack(folder + "/none.bin");
    EXPECT_EQ(missing->error, "File not found.");
}

}  // namespace
