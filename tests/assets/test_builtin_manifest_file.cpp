/*
 * Tests loading the manifest that ships with the application: it is staged into the cache folder,
 * checked against its version file, and then made active. The usual path is to write files into
 * the app folder, call LoadAsync, step the engine until the load is done, call Override() and
 * inspect the static Versions state. Loading alone registers nothing there; that is Override()'s
 * part. Override() returns an error text, and because that text is also empty after a failed load,
 * the failure tests check Versions::Manifests as well.
 */
#include "assets/builtin_manifest_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "assets/utility.h"
#include "assets_fixture.h"
#include "engine/file_layer.h"
#include "support/log_capture.h"
#include "support/zip_file.h"

namespace {

using assets_test::AssetsApp;
using Strata::LoadableStatus;
using Strata::ManifestFile;
using Strata::Versions;
using testing_support::LogCapture;

// Binary mode keeps the bytes as they are on disk, so the string's size is the length a version
// file must state. A file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BuiltinManifestFile, StagesTheBuiltinCopyAndActivatesItOnOverride) {
    AssetsApp app;
    app.WriteManifest(app.dir / "app/assets/Bundles/game", "game", 4, "builtin");
    LogCapture log;
    // The request says "Game" while the files, the log line and the active manifest say "game", so
    // the result must not depend on the case of the requested name.
    const auto file = ManifestFile::LoadAsync("Game", true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->status, LoadableStatus::CheckVersion);
    app.RunUntilDone(*file);
    ASSERT_EQ(file->status, LoadableStatus::SuccessToLoad) << file->error;
    EXPECT_EQ(file->version(), 4);
    EXPECT_EQ(ReadText(app.dir / "cache/Builtin/game"), ReadText(app.dir / "app/assets/Bundles/game"));
    EXPECT_TRUE(log.Has("Read game with version 4 crc "));
    EXPECT_EQ(Versions::GetManifest("game"), nullptr);  // not active before Override

    ASSERT_EQ(file->Override(), "");
    ASSERT_NE(Versions::GetManifest("game"), nullptr);
    EXPECT_EQ(Versions::GetManifest("game")->appVersion, "builtin");
    EXPECT_NE(Versions::GetAsset("Assets/Scenes/Login.scene"), nullptr);

    file->Release();
    // Release() only gives the reference back; the status is checked after one engine step, in
    // which the unload takes place.
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(file->status, LoadableStatus::Unloaded);

    // A staged copy that matches the version file is not fetched again.
    const auto again = ManifestFile::LoadAsync("game", true);
    app.RunUntilDone(*again);
    EXPECT_EQ(again->status, LoadableStatus::SuccessToLoad);
    EXPECT_TRUE(log.Has("Skip to download game, because nothing to update."));
    again->Release();
}

// Both copies carry the name "game" and differ in appVersion, so the active manifest's appVersion
// tells which copy Override() chose.
TEST(BuiltinManifestFile, OverridePicksTheDownloadedCopyOnlyWhenNewerAndIntact) {
    struct Case {
        const char* name;
        int builtinVersion;
        int downloadedVersion;  // 0: no downloaded copy
        // Matters only when downloadedVersion is not 0. If false, text is appended to the
        // downloaded manifest after it was written, which changes its length and CRC.
        bool intact;
        const char* expected;
    };
    // With 4 built in and 5 downloaded, the downloaded copy wins; with 6 and 5 the built-in one
    // does. At 5 and 5 the downloaded copy still wins when its CRC differs, so a higher number is
    // not required. A damaged copy loses even though 5 is above 4.
    const Case cases[] = {
        {"no downloaded data", 4, 0, true, "builtin"},
        {"downloaded is newer", 4, 5, true, "downloaded"},
        {"built-in is newer", 6, 5, true, "builtin"},
        {"same version, other crc", 5, 5, true, "downloaded"},
        {"downloaded is damaged", 4, 5, false, "builtin"},
    };
    for (const auto& c : cases) {
        AssetsApp app;
        app.WriteManifest(app.dir / "app/assets/Bundles/game", "game", c.builtinVersion, "builtin");
        if (c.downloadedVersion) {
            app.WriteManifest(app.dir / "data/Bundles/game", "game", c.downloadedVersion, "downloaded");
            if (!c.intact)
                std::ofstream(app.dir / "data/Bundles/game", std::ios::app) << "# changed after the check";
        }
        const auto file = ManifestFile::LoadAsync("game", true);
        app.RunUntilDone(*file);
        ASSERT_EQ(file->status, LoadableStatus::SuccessToLoad) << c.name;
        ASSERT_EQ(file->Override(), "") << c.name;
        ASSERT_NE(Versions::GetManifest("game"), nullptr) << c.name;
        EXPECT_EQ(Versions::GetManifest("game")->appVersion, c.expected) << c.name;
        file->Release();
    }
}

TEST(BuiltinManifestFile, MissingVersionFileFailsAndNothingIsRegistered) {
    AssetsApp app;
    LogCapture log;
    const auto file = ManifestFile::LoadAsync("game", true);
    app.RunUntilDone(*file);
    EXPECT_EQ(file->status, LoadableStatus::Unloaded);  // failed, released itself, unloaded when idle
    EXPECT_FALSE(file->error.empty());
    EXPECT_TRUE(log.Has("Unable to load BuiltinManifestFile"));
    EXPECT_EQ(file->referenceCount(), 0);
    // An empty result here does not mean that something was activated, only that a failed load has
    // nothing to override with. The check of Manifests below is what proves that nothing was
    // registered.
    EXPECT_EQ(file->Override(), "");
    EXPECT_TRUE(Versions::Manifests.empty());
}

TEST(BuiltinManifestFile, AManifestOrVersionFileThatDoNotMatchFailTheLoad) {
    struct Case {
        const char* name;
        // The three fields are a version, the manifest's length in bytes and its CRC.
        // "1,{len},12345" keeps the true length, so only the CRC can fail; "1,3,{crc}" keeps the
        // true CRC, so only the length can.
        std::string version;  // written as the built-in version file; "{len}" and "{crc}" are the manifest's
        const char* error;
    };
    const Case cases[] = {
        {"another CRC", "1,{len},12345", "does not match its version file"},
        {"another length", "1,3,{crc}", "its version file states length 3 crc"},
        {"two fields", "1,{crc}", "is not a version file: it has 2 fields"},
        {"not a number", "1,{len},x", "is not a version file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetsApp app;
        app.WriteManifest(app.dir / "app/assets/Bundles/game", "game", 4, "builtin");
        const std::string manifest = ReadText(app.dir / "app/assets/Bundles/game");
        std::string version = c.version;
        // Both placeholders are five characters long, hence the 5 in the replace calls. A case
        // without a placeholder keeps its literal text, which is how the wrong values survive.
        if (const auto at = version.find("{len}"); at != std::string::npos)
            version.replace(at, 5, std::to_string(manifest.size()));
        if (const auto at = version.find("{crc}"); at != std::string::npos)
            version.replace(
                at, 5, std::to_string(Strata::Utility::ComputeCRC32(app.dir / "app/assets/Bundles/game")));
        // Written after WriteManifest, so this text is the version file that the load finds.
        app.dir.Write("app/assets/Bundles/game.version", version);
        const auto file = ManifestFile::LoadAsync("game", true);
        app.RunUntilDone(*file);
        // Only a part of the message is compared, since the full text holds more than the table
        // states.
        EXPECT_NE(file->error.find(c.error), std::string::npos) << file->error;
        EXPECT_EQ(file->Override(), "");
        EXPECT_TRUE(Versions::Manifests.empty());
    }
}

// The length and CRC in the version file are right, so the load itself succeeds. The bundle line
// "0,only-two" has two fields, and the error about 6 fields comes out only when Override() is
// called. Nothing may be left behind by the entries that stand before the bad line.
TEST(BuiltinManifestFile, AManifestThatBreaksTheFormatIsNeverActivated) {
    AssetsApp app;
    const std::string text = "[Paths]\n0,-1,Scenes/a.scene\n[Assets]\n0,0\n[Bundles]\n0,only-two\n";
    app.dir.Write("app/assets/Bundles/game", text);
    const auto crc = Strata::Utility::ComputeCRC32(app.dir / "app/assets/Bundles/game");
    app.dir.Write("app/assets/Bundles/game.version",
                  "1," + std::to_string(text.size()) + "," + std::to_string(crc));
    Versions::customLoadPath = [](std::string_view) { return std::string("a"); };
    LogCapture log;
    const auto file = ManifestFile::LoadAsync("game", true);
    app.RunUntilDone(*file);
    ASSERT_EQ(file->status, LoadableStatus::SuccessToLoad);
    EXPECT_NE(file->Override().find("6 fields"), std::string::npos);
    EXPECT_TRUE(Versions::Manifests.empty());
    EXPECT_TRUE(Versions::NameWithPaths.empty());
    EXPECT_EQ(log.Errors(), 1);
    file->Release();
}

TEST(BuiltinManifestFile, ChangedComparesWithTheActiveManifests) {
    AssetsApp app;
    // The file is called game_1 but the manifest inside is named "game". changed() must go by the
    // inner name: if it looked for "game_1", the cases with "game" at 5 and 6 would count as
    // changed.
    app.WriteManifest(app.dir / "app/assets/Bundles/game_1", "game", 5, "x");
    const auto file = ManifestFile::LoadAsync("game_1", true);
    EXPECT_FALSE(file->changed());  // no version file yet
    app.RunUntilDone(*file);
    struct Case {
        const char* active;  // name of the active manifest, or none
        int version;
        bool changed;
    };
    // The file holds version 5. No active "game" counts as changed, and so does "other" at 9,
    // because the name differs. Against "game" only a lower active version does: 4 gives true, 5
    // and 6 give false.
    const Case cases[] = {
        {nullptr, 0, true}, {"other", 9, true}, {"game", 4, true}, {"game", 5, false}, {"game", 6, false}};
    for (const auto& c : cases) {
        // Drops the manifest that the previous case made active. The file was loaded once before
        // the loop and still answers from what it read then.
        Versions::Reset();
        if (c.active) {
            auto m = std::make_shared<Strata::Manifest>();
            m->name = c.active;
            m->version = c.version;
            Versions::Override(m);
        }
        EXPECT_EQ(file->changed(), c.changed) << (c.active ? c.active : "none") << " " << c.version;
    }
    file->Release();
}

TEST(BuiltinManifestFile, ReadsFromAZippedApplicationPackage) {
    testing_support::TempDir build;
    Strata::Manifest m;
    m.name = "game";
    m.version = 3;
    m.AddAsset("Assets/Prefabs/Hero.prefab");
    // Save writes the manifest and a game.version next to it; both go into the archive below.
    ASSERT_TRUE(m.Save(build / "game").ok());
    const std::string zipPath = build / "app.zip";
    testing_support::MakeZip(zipPath, {{"assets/Bundles/game", ReadText(build / "game")},
                                       {"assets/Bundles/game.version", ReadText(build / "game.version")}});

    // The part after "!" names a folder inside the archive, so Bundles/game is found as the entry
    // assets/Bundles/game.
    AssetsApp app(zipPath + "!/assets");
    const auto file = ManifestFile::LoadAsync("game", true);
    app.RunUntilDone(*file);
    ASSERT_EQ(file->status, LoadableStatus::SuccessToLoad) << file->error;
    ASSERT_EQ(file->Override(), "");
    EXPECT_NE(Versions::GetAsset("Assets/Prefabs/Hero.prefab"), nullptr);
    file->Release();
    // Called while the build folder still exists, since the opened archive lies in it.
    engine::FileLayer::CloseArchives();
}

}  // namespace
