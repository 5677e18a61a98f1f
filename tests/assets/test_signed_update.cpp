// Signed content end to end: an application package that carries the content key takes the server's
// signed manifests and bundles, and refuses a manifest signed by another key, a forged manifest with a
// matching version file, a bundle whose digest is not the signed list's and a flipped bundle byte; the
// old content stays active each time.
#include <fstream>

#include "assets/content_signature.h"
#include "assets/download_versions.h"
#include "assets/manifest_version_file.h"
#include "pipeline_fixture.h"
#include "signing.h"

namespace {

using namespace pipeline_test;

// Versions 1 and 2 of the pipeline's content, signed with one key; built once.
class SignedContent {
  public:
    SignedContent() {
        // `error` carries the first failure through the constructor: each build runs only while it
        // is empty, and SetUp reports it.
        error = pack::Keygen(dir / "content.key", error) ? "" : error;
        auto v1 = CommonFiles();
        v1["Assets/ResSource/Text/Tips.txt"] = "tips of version 1\n";
        v1["Assets/ResSource/Old/Old.txt"] = "removed in version 2\n";
        if (error.empty())
            error = assets_test::BuildContent(dir / "content1", kRulesV1, v1, dir / "v1", key());
        // Against version 1 this changes Tips.txt, adds New.txt and leaves out Old.txt, so an
        // update has something to replace, to fetch and to drop.
        auto v2 = CommonFiles();
        v2["Assets/ResSource/Text/Tips.txt"] = "tips of version 2, a little longer\n";
        v2["Assets/ResSource/Added/New.txt"] = "new in version 2\n";
        if (error.empty())
            error = assets_test::BuildContent(dir / "content2", RulesV2(false), v2, dir / "v2", key());
    }
    // The path of the key file, not the key itself.
    std::string key() const { return dir / "content.key"; }
    testing_support::TempDir dir;
    std::string error;
};

// Built on the first call and shared by all tests of the process, so a test must never change "v1"
// or "v2" in place; it spoils a copy instead.
const SignedContent& TheSignedContent() {
    static const SignedContent content;
    return content;
}

// A file that cannot be opened reads as an empty string.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Changes one bit and keeps the length: 'a' (0x61) becomes 'A' (0x41). `at` must lie inside the
// file. The bytes are read before the stream truncates it.
void Flip(const std::string& path, std::size_t at) {
    std::string bytes = Read(path);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class SignedUpdateTest : public PipelineTest {
  protected:
    void SetUp() override {
        // A failed assertion here ends SetUp, and the test body is then skipped, so no test runs
        // on half-built content.
        ASSERT_EQ(TheSignedContent().error, "");
        PipelineTest::SetUp();
        // One refused file then ends the download at once instead of being fetched again. The
        // setting is static, so TearDown puts 3 back for the tests that follow.
        Strata::Download::MaxRetryTimes = 0;
    }
    void TearDown() override {
        Strata::Download::MaxRetryTimes = 3;
        // The copies lie in the shared content folder, which outlives the test, so they have to be
        // removed one by one.
        for (const auto& folder : m_made) fs::remove_all(folder);
        PipelineTest::TearDown();
    }
    // The application package is version 1's, so "1" is the version to fall back to whenever an
    // update is refused.
    std::string AppFolder() const override { return TheSignedContent().dir / "v1/app"; }
    std::string BuildsFolder() const override { return TheSignedContent().dir.path(); }

    // A copy of version 2's build to spoil.
    std::string CopyOfVersionTwo(const std::string& name) {
        const fs::path to = TheSignedContent().dir / name;
        // Clears what an earlier run may have left, so that the copy holds version 2's files only.
        fs::remove_all(to);
        fs::copy(TheSignedContent().dir / "v2", to, fs::copy_options::recursive);
        m_made.push_back(to);
        // Returns the folder with the manifest and bundles, for editing; Serve takes the copy's
        // name instead.
        return (to / "Bundles/Android").string();
    }
    // Initialises, fetches the manifests; downloads and switches only when the fetch worked.
    std::string TryUpdate() {
        // The returned text is empty only if every stage worked. A refused manifest leaves the
        // update's error, a refused bundle the download's, and after a full download it is
        // whatever Override reports.
        auto initialize = Versions::InitializeAsync();
        RunToEnd(initialize);
        const std::vector<std::string> manifests = {"game"};
        auto update = Versions::UpdateAsync(manifests);
        RunToEnd(update);
        std::string error = update->error;
        if (update->status == OperationStatus::Success) {
            auto size = Versions::GetDownloadSizeAsync(*update, {});
            RunToEnd(size);
            auto download = Versions::DownloadAsync(size->result);
            RunToEnd(download);
            error = download->error;
            if (download->status == OperationStatus::Success) error = update->Override();
        }
        // Runs on every path, also when the fetch was refused.
        update->Dispose();
        return error;
    }
    std::vector<fs::path> m_made;
};

TEST_F(SignedUpdateTest, AGoodSignatureIsAcceptedAndCheckedAgainAtTheNextStart) {
    Serve("v2");
    Update("2", true);
    EXPECT_EQ(Versions::PublicKey.size(), Strata::ContentSignature::kPublicKeyBytes);
    // Signature and digest list stay beside the manifest, because the next start checks them again
    // without the server.
    for (const char* kept : {"game.sig", "game.hashes"}) EXPECT_TRUE(fs::exists(DataFile(kept))) << kept;
    Restart();
    auto initialize = Versions::InitializeAsync();
    RunToEnd(initialize);
    EXPECT_EQ(Versions::ManifestsVersion(), "2");
    auto tips = Strata::Asset::Load("Assets/ResSource/Text/Tips.txt", engine::AssetType::Text);
    ASSERT_EQ(tips->status, LoadableStatus::SuccessToLoad) << tips->error;
    tips->Release();

    // A downloaded manifest whose signature no longer fits is not used at start-up.
    std::string signature = Read(DataFile("game.sig"));
    // Picks a digit that differs from the present one, so the signature surely changes while its
    // length stays the same.
    signature[3] = signature[3] == '0' ? '1' : '0';
    std::ofstream(DataFile("game.sig"), std::ios::binary | std::ios::trunc) << signature;
    Restart();
    initialize = Versions::InitializeAsync();
    RunToEnd(initialize);
    // Start-up does not fail over the bad signature; it goes back to the manifest in the
    // application package.
    EXPECT_EQ(Versions::ManifestsVersion(), "1");
    EXPECT_TRUE(log.Has("The downloaded manifest game is not signed by the application's key"));
}

TEST_F(SignedUpdateTest, AManifestSignedByAnotherKeyIsRefused) {
    const std::string server = CopyOfVersionTwo("other-key");
    std::string error;
    // The key file stays in the shared folder after the test, so on a repeated run in the same
    // process Keygen may decline and the existing file serves.
    ASSERT_TRUE(pack::Keygen(TheSignedContent().dir / "other.key", error) ||
                fs::exists(TheSignedContent().dir / "other.key"));
    std::string secret, publicKey;
    ASSERT_TRUE(pack::ReadSecretKey(TheSignedContent().dir / "other.key", secret, publicKey, error)) << error;
    // The build also holds the manifest under a name with its CRC, so a CRC of 1234 would give
    // "game_1234". Both names are signed with the other key.
    const std::string versioned =
        "game_" + std::to_string(Strata::ManifestVersionFile::Read(server + "/game.version").crc);
    // Manifest and bundles keep their bytes, so size and CRC still match and only the signature
    // can cause the refusal.
    ASSERT_TRUE(pack::SignManifests(server, {"game", versioned}, {"ui", "prefabs", "text", "same", "added"},
                                    secret, error))
        << error;
    Serve("other-key");
    EXPECT_NE(TryUpdate().find("is not signed by the application's key"), std::string::npos);
    EXPECT_EQ(Versions::ManifestsVersion(), "1");
}

TEST_F(SignedUpdateTest, AForgedManifestWithAMatchingVersionFileIsRefused) {
    const std::string server = CopyOfVersionTwo("forged");
    std::string manifest = Read(server + "/game");
    // The replacement is as long as the original, so the manifest keeps its size and only its
    // content and CRC change.
    manifest.replace(manifest.find("1.0"), 3, "6.6");
    std::ofstream(server + "/game", std::ios::binary | std::ios::trunc) << manifest;
    // Holds version, size and CRC. The CRC is taken from the file on disk, so the changed manifest
    // must be written and closed first. With all three matching, the signature is the only check
    // left to fail.
    std::ofstream(server + "/game.version", std::ios::binary | std::ios::trunc)
        << "2," << manifest.size() << "," << Strata::Utility::ComputeCRC32(server + "/game");
    Serve("forged");
    const std::string error = TryUpdate();
    EXPECT_NE(error.find("is not signed by the application's key"), std::string::npos) << error;
    EXPECT_EQ(Versions::ManifestsVersion(), "1");
}

TEST_F(SignedUpdateTest, ABundleWhoseDigestIsNotTheSignedListsIsRefused) {
    // The list is signed with the right key but names other content for "text": its genuine bytes pass
    // the manifest's size and CRC and still are not taken.
    const std::string server = CopyOfVersionTwo("other-list");
    const std::string genuine = Read(server + "/text");
    // Stands in only while the list is signed, so that the digest of this text is recorded; the
    // genuine bytes return right after.
    std::ofstream(server + "/text", std::ios::binary | std::ios::trunc) << "other content";
    std::string secret, publicKey, error;
    ASSERT_TRUE(pack::ReadSecretKey(TheSignedContent().key(), secret, publicKey, error)) << error;
    ASSERT_TRUE(
        pack::SignManifests(server, {"game"}, {"ui", "prefabs", "text", "same", "added"}, secret, error));
    std::ofstream(server + "/text", std::ios::binary | std::ios::trunc) << genuine;
    Serve("other-list");
    error = TryUpdate();
    // The message names the digest of the bytes that arrived, not the one in the list.
    EXPECT_NE(error.find("download sha256 " + Strata::ContentSignature::Sha256(genuine) + " mismatch"),
              std::string::npos)
        << error;
    EXPECT_EQ(Versions::ManifestsVersion(), "1");
    // The refused bundle must not stay staged, where a later switch could pick it up.
    EXPECT_FALSE(fs::exists(Strata::DownloadVersions::StagedPath(DataFile("text"))));
}

TEST_F(SignedUpdateTest, AFlippedByteInABundleIsRefused) {
    const std::string server = CopyOfVersionTwo("flipped");
    // "added" is new in version 2, so the update has to download it. The size still fits, which
    // leaves the CRC to notice the change.
    Flip(server + "/added", 10);
    Serve("flipped");
    const std::string error = TryUpdate();
    EXPECT_NE(error.find("download crc"), std::string::npos) << error;
    EXPECT_EQ(Versions::ManifestsVersion(), "1");
}

}  // namespace
