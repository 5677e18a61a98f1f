/*
 * Exercises the static Versions registry: where a bundle is read from, which manifest answers a
 * lookup, and which bundles a size query selects. Small manifests are built in memory and
 * registered through Override, while bundle and version files are written to a temporary folder.
 * Since the registry is shared by the whole process, the fixture resets it before and after each
 * test and then sets its own folders, platform and URL. Within a test the order of calls matters,
 * because resolved bundle locations and registered names are remembered.
 */
#include "assets/utility.h"
#include "assets/versions.h"

#include <gtest/gtest.h>

#include "assets/manifest_file.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Strata::BundleInfo;
using Strata::Manifest;
using Strata::Versions;
using testing_support::LogCapture;
using testing_support::TempDir;

// The numbers in deps are indexes into the bundle list of the manifest that will hold this bundle.
BundleInfo Bundle(std::string name, std::uint64_t size = 0, std::vector<int> deps = {}) {
    BundleInfo b;
    b.name = std::move(name);
    b.size = size;
    b.deps = std::move(deps);
    return b;
}

// A manifest named `name` whose asset paths each sit in the bundle of the same index.
std::shared_ptr<Manifest> MakeManifest(std::string name, std::int32_t version, std::vector<std::string> paths,
                                       std::vector<BundleInfo> bundles) {
    auto m = std::make_shared<Manifest>();
    m->name = std::move(name);
    m->version = version;
    for (auto& b : bundles) m->AddBundle(std::move(b));
    // Expects no more paths than bundles, since path i is given bundle index i without a check.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        m->AddAsset(paths[i]);
        m->GetAsset(paths[i])->bundle = static_cast<std::int32_t>(i);
    }
    return m;
}

class VersionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Versions::Reset();
        Versions::PlayerDataPath = dir / "player";
        Versions::DownloadDataPath = dir / "download";
        Versions::PlatformName = "Android";
        Versions::DownloadURL = "http://127.0.0.1:9/Bundles/";
    }
    void TearDown() override { Versions::Reset(); }
    TempDir dir;
};

TEST_F(VersionsTest, PathsAndURLs) {
    EXPECT_EQ(Versions::GetPlayerDataPath("a"), dir / "player/a");
    EXPECT_EQ(Versions::GetDownloadDataPath("a"), dir / "download/a");
    EXPECT_EQ(Versions::GetDownloadURL("game.version"), "http://127.0.0.1:9/Bundles/Android/game.version");
    // An empty answer from the hook means no override, so the default URL is used.
    Versions::getDownloadURL = [](const std::string&) { return std::string(); };
    EXPECT_EQ(Versions::GetDownloadURL("a"), "http://127.0.0.1:9/Bundles/Android/a");
    Versions::getDownloadURL = [](const std::string& f) { return "http://cdn/" + f; };
    EXPECT_EQ(Versions::GetDownloadURL("a"), "http://cdn/a");
    Versions::LocalProtocol = "file://";
    EXPECT_EQ(Versions::GetPlayerDataURL("a"), "file://" + (dir / "player/a"));
}

TEST_F(VersionsTest, BundleLocations) {
    dir.Write("download/builtin.bundle", "12345");
    dir.Write("download/short.bundle", "123");
    dir.Write("download/ok.bundle", "12345");
    dir.Write("download/other.bundle", "54321");
    Versions::SetPlayerAssets({"builtin.bundle"});
    // Gives each name the size and CRC of ok.bundle. other.bundle also has 5 bytes, so its CRC
    // alone tells it apart.
    auto withCrc = [&](std::string name) {
        BundleInfo b = Bundle(name, 5);
        b.crc = Strata::Utility::ComputeCRC32(dir / "download/ok.bundle");
        return b;
    };
    // The copy in the download folder has the right size too, yet a name listed in the player
    // assets resolves to the player folder.
    EXPECT_EQ(Versions::GetBundlePathOrURL(Bundle("builtin.bundle", 5)), dir / "player/builtin.bundle");
    EXPECT_EQ(Versions::GetBundlePathOrURL(Bundle("short.bundle", 5)),
              Versions::GetDownloadURL("short.bundle"));
    EXPECT_EQ(Versions::GetBundlePathOrURL(withCrc("ok.bundle")), dir / "download/ok.bundle");
    // The right size is not enough: the content must be the manifest's.
    EXPECT_EQ(Versions::GetBundlePathOrURL(withCrc("other.bundle")),
              Versions::GetDownloadURL("other.bundle"));
    EXPECT_FALSE(Versions::IsDownloaded(Bundle("short.bundle", 5)));

    // Resolved once: later changes on disk do not move a bundle until the cache is told.
    dir.Write("download/short.bundle", "12345");
    EXPECT_EQ(Versions::GetBundlePathOrURL(Bundle("short.bundle", 5)),
              Versions::GetDownloadURL("short.bundle"));
    Versions::SetBundlePathOrURl("short.bundle", dir / "download/short.bundle");
    EXPECT_EQ(Versions::GetBundlePathOrURL(Bundle("short.bundle", 5)), dir / "download/short.bundle");
    // Forgets the resolved locations and deletes the files, but keeps the folder itself.
    Versions::ClearDownloadData();
    EXPECT_TRUE(Versions::BundleWithPathOrUrLs.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "download/ok.bundle"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "download"));

    // Offline, a bundle counts as downloaded even though the folder has just been emptied.
    Versions::OfflineMode = true;
    EXPECT_TRUE(Versions::IsDownloaded(Bundle("anything", 5)));
}

TEST_F(VersionsTest, BundleNamesThatLeaveTheDataFoldersCountAsMissing) {
    // Lies beside the download folder with the 5 bytes the bundles claim, so ../secret would pass
    // a size check and the name check has to stop it.
    dir.Write("secret", "12345");
    const char* names[] = {"../secret", "a/../../secret", "..\\secret", "/etc/passwd", "C:\\x", ""};
    for (const char* name : names) {
        LogCapture log;
        Versions::OfflineMode = false;
        EXPECT_EQ(Versions::GetBundlePathOrURL(Bundle(name, 5)), "") << name;
        EXPECT_FALSE(Versions::IsDownloaded(Bundle(name, 5))) << name;
        Versions::OfflineMode = true;
        EXPECT_EQ(Versions::GetBundlePathOrURL(Bundle(name, 5)), "") << name;
        EXPECT_FALSE(Versions::IsDownloaded(Bundle(name, 5))) << name;
        // Two calls in each of the two modes log one error apiece, so a refusal is reported again
        // on each call and not remembered.
        EXPECT_EQ(log.Errors(), 4) << name;
        EXPECT_TRUE(log.Has("Refused bundle name")) << name;
    }
    EXPECT_TRUE(Versions::BundleWithPathOrUrLs.empty());
}

TEST_F(VersionsTest, OverrideAppendsNewNamesAndReplacesKnownOnes) {
    Versions::Override(MakeManifest("a", 3, {}, {}));
    Versions::Override(MakeManifest("b", 7, {}, {}));
    EXPECT_EQ(Versions::ManifestsVersion(), "3.7");
    // Replacing a known name keeps its position and id, so a stays before b and the joined version
    // goes from 3.7 to 4.7.
    Versions::Override(MakeManifest("a", 4, {}, {}));
    ASSERT_EQ(Versions::Manifests.size(), 2u);
    EXPECT_EQ(Versions::Manifests[0]->version, 4);
    EXPECT_EQ(Versions::Manifests[0]->id, 0);
    EXPECT_EQ(Versions::Manifests[1]->id, 1);
    EXPECT_EQ(Versions::GetManifest("a"), Versions::Manifests[0].get());
    EXPECT_EQ(Versions::GetManifest("c"), nullptr);
    EXPECT_EQ(Versions::ManifestsVersion(), "4.7");
}

TEST_F(VersionsTest, GetAssetPrefersTheFirstManifestAndGetDependenciesTheLast) {
    Versions::Override(
        MakeManifest("first", 1, {"Assets/x.prefab"}, {Bundle("first.bundle", 0, {1}), Bundle("dep1")}));
    // Path i sits in bundle i, so x.prefab is in second.bundle here and in first.bundle above.
    // Dependency 5 lies outside this list of two bundles.
    Versions::Override(MakeManifest("second", 1, {"Assets/y.prefab", "Assets/x.prefab"},
                                    {Bundle("y.bundle"), Bundle("second.bundle", 0, {0, 5})}));
    const auto* asset = Versions::GetAsset("Assets/x.prefab");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset, Versions::Manifests[0]->GetAsset("Assets/x.prefab"));

    const BundleInfo* bundle = nullptr;
    std::vector<const BundleInfo*> deps;
    ASSERT_TRUE(Versions::GetDependencies("Assets/x.prefab", bundle, deps));
    EXPECT_EQ(bundle->name, "second.bundle");
    ASSERT_EQ(deps.size(), 2u);
    EXPECT_EQ(deps[0]->name, "y.bundle");
    // An index out of range keeps its slot as a null pointer, so callers must check each
    // dependency before use.
    EXPECT_EQ(deps[1], nullptr);
    // A failed lookup also clears both outputs, leaving nothing from the previous call.
    EXPECT_FALSE(Versions::GetDependencies("Assets/none", bundle, deps));
    EXPECT_EQ(bundle, nullptr);
    EXPECT_TRUE(deps.empty());
    // Three registered entries give two paths, as the shared x.prefab is listed once.
    EXPECT_EQ(Versions::GetAllAssetPaths(), (std::vector<std::string>{"Assets/x.prefab", "Assets/y.prefab"}));
    EXPECT_EQ(Versions::GetBundle("dep1"), Versions::Manifests[0]->GetBundle(1));
}

TEST_F(VersionsTest, ShortNamesKeepTheFirstPathAndWarnOnCollisions) {
    // Maps a path to its short name, here the part after the last slash. An empty result registers
    // no short name, which is why Assets/Skip/x adds nothing to the map.
    Versions::customLoadPath = [](std::string_view path) {
        return path.starts_with("Assets/Skip") ? std::string()
                                               : std::string(path.substr(path.rfind('/') + 1));
    };
    LogCapture log;
    Versions::OnReadAsset("Assets/Scenes/Login.scene");
    // Reading the same path again is no collision; a different path with the same short name is.
    Versions::OnReadAsset("Assets/Scenes/Login.scene");
    EXPECT_EQ(log.Count("already exist"), 0);
    Versions::OnReadAsset("Assets/Other/Login.scene");
    Versions::OnReadAsset("Assets/Skip/x");
    EXPECT_EQ(log.Count("Login.scene already exist Assets/Scenes/Login.scene"), 1);
    EXPECT_EQ(Versions::NameWithPaths.size(), 1u);

    Versions::Override(MakeManifest("m", 1, {"Assets/Scenes/Login.scene"}, {Bundle("b")}));
    EXPECT_NE(Versions::GetAsset("Login.scene"), nullptr);
    std::string path = "Login.scene";
    // Replaces the short name in place with the full path that registered it first.
    Versions::GetActualPath(path);
    EXPECT_EQ(path, "Assets/Scenes/Login.scene");
}

TEST_F(VersionsTest, IsChangedComparesTheDownloadedVersionFile) {
    Versions::Override(MakeManifest("game", 5, {}, {}));
    // The first field is the version: 5 equals the registered game manifest, while 6 in the next
    // file differs. The suffix after the underscore is not part of the manifest's name.
    dir.Write("download/game_123.version", "5,10,123");
    dir.Write("download/game_456.version", "6,10,456");
    dir.Write("download/other.version", "1,10,1");
    EXPECT_FALSE(Versions::IsChanged("game_123"));
    EXPECT_TRUE(Versions::IsChanged("game_456"));
    // No manifest named other is registered, which counts as changed.
    EXPECT_TRUE(Versions::IsChanged("other"));
}

TEST_F(VersionsTest, BundleSelectionForSizeQueries) {
    Versions::SetPlayerAssets({"builtin"});
    // A sits in bundle a, which depends on builtin and c; B sits in builtin itself.
    auto m1 = MakeManifest("m1", 1, {"A", "B"}, {Bundle("a", 0, {1, 2}), Bundle("builtin"), Bundle("c")});
    m1->AddGroup([] {
        Strata::GroupInfo g;
        g.name = "g";
        g.bundles = {2, 1, 0};
        return g;
    }());
    auto m2 = MakeManifest("m2", 1, {"B"}, {Bundle("z")});
    const std::vector<std::shared_ptr<Manifest>> manifests = {m1, m2};
    auto names = [](const std::vector<const BundleInfo*>& bundles) {
        std::vector<std::string> out;
        for (const auto* b : bundles) out.push_back(b->name);
        return out;
    };
    const std::vector<std::string> group = {"g"};
    // The group lists c, builtin, a. Its order is kept, the built-in bundle is dropped, and m2
    // adds nothing as it has no such group.
    EXPECT_EQ(names(Versions::GetBundlesWithGroups(manifests, group)), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(names(Versions::GetBundlesWithGroups(manifests, {})),
              (std::vector<std::string>{"a", "c", "z"}));
    // m2 stops at "A", which it lacks, before reaching "B".
    const std::vector<std::string> assets = {"A", "B"};
    // Unlike the group query, this one does return builtin, and after c although a lists it as the
    // earlier dependency.
    EXPECT_EQ(names(Versions::GetBundlesWithAssets(manifests, assets)),
              (std::vector<std::string>{"a", "c", "builtin"}));
    // With no assets named, the result is all bundles of both manifests, 3 + 1, the built-in one
    // included.
    EXPECT_EQ(Versions::GetBundlesWithAssets(manifests, {}).size(), 4u);
}

TEST_F(VersionsTest, CreateManifestLowerCasesAndRefusesAnEmptyName) {
    std::string error;
    // The name is refused before a factory is needed: none has been set at this point.
    EXPECT_EQ(Versions::CreateManifest("", true, &error), nullptr);
    EXPECT_NE(error.find("name"), std::string::npos);
    Versions::FuncCreateManifest = Strata::ManifestFile::Create;
    const auto file = Versions::CreateManifest("Game", true, &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name, "game");
}

// After the fixture's reset no factory is set, so each creator returns null and its error must
// point to the cause.
TEST_F(VersionsTest, FactoriesBeforeStartupSayThatStartupIsMissing) {
    std::string assetError, sceneError, manifestError;
    EXPECT_EQ(Versions::CreateAsset("Assets/a.txt", engine::AssetType::Text, &assetError), nullptr);
    EXPECT_EQ(Versions::CreateScene("Assets/Scenes/ScLogin.scene", false, &sceneError), nullptr);
    EXPECT_EQ(Versions::CreateManifest("game", true, &manifestError), nullptr);
    for (const std::string* error : {&assetError, &sceneError, &manifestError})
        EXPECT_NE(error->find("the first scene has no Startup component"), std::string::npos) << *error;
}

}  // namespace
