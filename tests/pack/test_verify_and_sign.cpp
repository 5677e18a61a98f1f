// gamehost-pack keygen, build --sign-key and verify: a key pair, the signature files beside the manifest
// and its versioned copy, the public key in the package, and a served folder checked as a whole, good and
// broken in each way verify knows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "assets/content_signature.h"
#include "assets/manifest.h"
#include "assets/manifest_version_file.h"
#include "assets/player_settings.h"
#include "content_fixture.h"

namespace {
using namespace pack_test;
using Strata::ContentSignature;
using testing_support::TempDir;
namespace fs = std::filesystem;

// Runs the pack commands on a temporary content folder and checks the files they leave with the
// same classes the engine offers for signatures, version files and settings. A fixture makes the
// content and a key pair before each of its tests; Build then gives a served folder, which a test
// may damage before handing it to Verify. Status 0 means good, 1 a problem found and 2 a wrong
// command line.
std::string Read(const std::string& path) {
    std::string bytes;
    engine::FileLayer::ReadAll(path, bytes);
    return bytes;
}

class VerifyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeContent(dir);
        // The key pair must exist before Build(true) or Verify with a key can name its files.
        ASSERT_EQ(Pack({"keygen", key()}).status, 0);
    }
    std::string key() const { return dir / "signing.key"; }
    std::string Build(bool sign) {
        // Signed and plain builds go to separate folders, so one test can make both without mixing
        // their files.
        const std::string out = dir / (sign ? "signed" : "plain");
        std::vector<std::string> args = {"build", dir / "content", out};
        if (sign) args.insert(args.end(), {"--sign-key", key()});
        const PackRun r = Pack(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Callers get the served folder, not the output root; the package lies beside it, under
        // app in the same root.
        return out + "/Bundles/Android";
    }
    std::string VersionedName(const std::string& server) {
        // The name comes from the CRC in game.version, so that file must still be readable when
        // this is called.
        return "game_" + std::to_string(Strata::ManifestVersionFile::Read(server + "/game.version").crc);
    }
    PackRun Verify(const std::string& server, bool withKey) {
        std::vector<std::string> args = {"verify", server};
        if (withKey) args.insert(args.end(), {"--public-key", key() + ".pub"});
        return Pack(args);
    }
    TempDir dir;
};

TEST_F(VerifyTest, KeygenWritesAPrivateSecretKeyAndItsPublicHalfAndNeverOverwrites) {
    struct stat info {};
    ASSERT_EQ(stat(key().c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permission bits, and 0600 lets the
    // owner alone read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(Read(key()).starts_with("ed25519-secret-key "));
    std::string publicKey, error;
    EXPECT_TRUE(ContentSignature::ReadPublicKey(Read(key() + ".pub"), publicKey, error)) << error;
    const std::string before = Read(key());
    // SetUp has already written this key, so the second keygen meets an existing file.
    const PackRun again = Pack({"keygen", key()});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("never overwritten"), std::string::npos) << again.err;
    // The error text alone would not show that the old key survived, so its bytes are compared as
    // well.
    EXPECT_EQ(Read(key()), before);
}

TEST_F(VerifyTest, SignedBuildWritesSignaturesBesideBothManifestsAndTheKeyIntoThePackage) {
    const std::string server = Build(true);
    std::string publicKey, error;
    ASSERT_TRUE(ContentSignature::ReadPublicKey(Read(key() + ".pub"), publicKey, error));
    // The manifest and its versioned copy each carry their own .sig and .hashes, so the checks run
    // once under either name.
    for (const std::string& name : {std::string("game"), VersionedName(server)}) {
        EXPECT_TRUE(ContentSignature::Verify(Read(server + "/" + name), Read(server + "/" + name + ".sig"),
                                             publicKey))
            << name;
        std::map<std::string, std::string> digests;
        // The list is checked against the public key while it is read, so digests holds entries
        // from a list whose signature matched.
        ASSERT_TRUE(
            ContentSignature::ReadHashes(Read(server + "/" + name + ".hashes"), publicKey, digests, error))
            << error;
        // One digest per bundle: the same five that verify counts in a good folder.
        EXPECT_EQ(digests.size(), 5u);
        EXPECT_EQ(digests.at("lua"), ContentSignature::Sha256(Read(server + "/lua")));
    }
    const auto settings = Strata::PlayerSettings::Read(dir / "signed/app/assets/PlayerSettings.json");
    // The .pub file is read into raw key bytes, while the settings keep the key as hex text, hence
    // ToHex.
    EXPECT_EQ(settings.publicKey, ContentSignature::ToHex(publicKey));
    // The unsigned build is the counterpart: without --sign-key there is neither a key in the
    // settings nor a signature file.
    Build(false);
    EXPECT_TRUE(Strata::PlayerSettings::Read(dir / "plain/app/assets/PlayerSettings.json").publicKey.empty());
    EXPECT_FALSE(fs::exists(dir / "plain/Bundles/Android/game.sig"));
}

TEST_F(VerifyTest, AGoodFolderVerifiesWithAndWithoutSignatures) {
    // A folder without signature files needs no key to pass.
    const PackRun plain = Verify(Build(false), false);
    EXPECT_EQ(plain.status, 0) << plain.out;
    EXPECT_EQ(plain.out, "ok: 2 manifests, 5 bundles\n");
    const PackRun signedRun = Verify(Build(true), true);
    EXPECT_EQ(signedRun.status, 0) << signedRun.out;
}

TEST_F(VerifyTest, EachBrokenPieceIsOneLineAndExitsOne) {
    struct Case {
        const char* name;
        // Gets the served folder and the versioned manifest's name, and does one kind of damage.
        std::function<void(const std::string& server, const std::string& versioned)> breakIt;
        const char* line;
    };
    auto flip = [](const std::string& path, std::size_t at) {
        std::string bytes = Read(path);
        // Flipping the lowest bit surely changes the byte and keeps the file's length; `at` must
        // lie inside the file.
        bytes[at] = static_cast<char>(bytes[at] ^ 1);
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before verify reads them.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    const Case cases[] = {
        {"manifest changed", [&](auto& s, auto&) { flip(s + "/game", 3); }, "game: length "},
        {"version file not one", [](auto& s, auto&) { std::ofstream(s + "/game.version") << "<html>"; },
         "game.version: it has 1 fields"},
        {"bundle changed, same size", [&](auto& s, auto&) { flip(s + "/lua", 5); }, "lua: size "},
        {"bundle missing", [](auto& s, auto&) { fs::remove(s + "/scenes"); },
         "scenes: missing (bundle of game)"},
        {"versioned copy missing", [](auto& s, auto& v) { fs::remove(s + "/" + v); },
         "(the versioned copy of game)"},
        {"versioned copy differs", [&](auto& s, auto& v) { flip(s + "/" + v, 3); }, "differs from game"},
        {"signature of another text", [&](auto& s, auto&) { flip(s + "/game.sig", 0); },
         "game.sig: not a good signature"},
        {"list tampered", [&](auto& s, auto&) { flip(s + "/game.hashes", 140); },
         "game.hashes: the list's signature is wrong"},
        {"signature missing", [](auto& s, auto&) { fs::remove(s + "/game.sig"); }, "game.sig: missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh build for every case keeps the damage of one from showing up in the next.
        fs::remove_all(dir / "signed");
        const std::string server = Build(true);
        // VersionedName is evaluated before breakIt runs. The case that overwrites game.version
        // relies on this, since the name is read from that file.
        c.breakIt(server, VersionedName(server));
        const PackRun r = Verify(server, true);
        EXPECT_EQ(r.status, 1);
        // A part of the line is enough, because sizes and CRCs in the full text depend on the
        // build.
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("ok:"), std::string::npos);
    }
    // Signature files without a key to check them are a problem of their own.
    const PackRun noKey = Verify(dir / "signed/Bundles/Android", false);
    // The folder is the one the last case left, without game.sig; the lists and the versioned
    // copy's signature are still there to complain about.
    EXPECT_EQ(noKey.status, 1);
    EXPECT_NE(noKey.out.find("no --public-key"), std::string::npos) << noKey.out;
}

TEST_F(VerifyTest, ABundleTamperedWithItsCrcKeptIsCaughtByTheSignedList) {
    // A forger who can write the files but not sign: whatever the manifest's size and CRC say, the
    // SHA-256 in the signed list does not match the forged bundle.
    const std::string server = Build(true);
    std::string lua = Read(server + "/lua");
    lua += "x";
    std::ofstream(server + "/lua", std::ios::binary | std::ios::trunc) << lua;
    const PackRun r = Verify(server, true);
    EXPECT_EQ(r.status, 1);
    // The list itself is untouched and its signature still holds, so the digest it gives for lua
    // exposes the longer file.
    EXPECT_NE(r.out.find("lua: its SHA-256 is not the one game.hashes lists"), std::string::npos) << r.out;
}

TEST(VerifyCommandLine, NeedsAFolderAndKnowsItsOptions) {
    EXPECT_EQ(Pack({"verify"}).status, 2);
    EXPECT_EQ(Pack({"verify", "a", "b"}).status, 2);
    // Folder "a" is never made here, yet the status is 2 and not 1: the command line is judged
    // before the folder.
    EXPECT_EQ(Pack({"verify", "a", "--public-key"}).status, 2);
    EXPECT_EQ(Pack({"keygen"}).status, 2);
    // Here the command line is complete, so the missing folder is a problem found, status 1, and
    // is reported in out like verify's other findings.
    const PackRun missing = Pack({"verify", "/no/such/folder"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("not a folder"), std::string::npos);
}

}  // namespace
