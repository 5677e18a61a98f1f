/*
 * Downloads manifests from an HTTP server running inside the test process and follows them through
 * two stages. A load first asks for the version file, then fetches the manifest when needed and
 * stages it under cache/Download; Override afterwards copies the staged files to the data path and
 * makes the manifest visible to Versions. The tests step the engine by hand between those stages
 * and check both places separately. Versions::DownloadURL, Download::MaxRetryTimes and the
 * download queue are static state shared between tests, so the fixture sets them up and settles
 * them around each one.
 */
#include "assets/download_manifest_file.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "assets/download.h"
#include "assets_fixture.h"
#include "support/log_capture.h"
#include "support/start_on_loopback.h"

namespace {

using assets_test::AssetsApp;
using Strata::Download;
using Strata::DownloadManifestFile;
using Strata::LoadableStatus;
using Strata::Versions;
using testing_support::LogCapture;
namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    // Binary mode keeps line ends as they are, so comparisons of two files are byte for byte.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The update server: the folder "server" of the app's sandbox under "/Bundles/", on 127.0.0.1, port 0.
class DownloadManifestFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(app.dir / "server/Android");
        // One request per connection: a connection kept alive would occupy a server worker while
        // it waits for a next request, which could delay the shutdown in TearDown.
        server.set_keep_alive_max_count(1);
        server.set_mount_point("/Bundles", app.dir / "server");
        port = testing_support::StartOnLoopback(server, thread);
        ASSERT_GT(port, 0);
        // The port is chosen at bind time, so the URL can be built only after the server has
        // started.
        Versions::DownloadURL = "http://127.0.0.1:" + std::to_string(port) + "/Bundles/";
    }
    void TearDown() override {
        // The order matters: downloads are cleared while the server still answers, stop() ends the
        // serving loop, and only then can join() return. The wait for LiveWorkers() to reach zero
        // keeps a late worker from running on into the next test.
        Download::ClearAllDownloads();
        server.stop();
        thread.join();
        // The failure test sets this static to 0, and the value would otherwise carry over into
        // later tests.
        Download::MaxRetryTimes = 3;
        while (Download::LiveWorkers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::shared_ptr<DownloadManifestFile> Load(const std::string& name) {
        auto file = std::make_shared<DownloadManifestFile>();
        file->name = name;
        file->Load();
        return file;
    }
    // Frames on the manual clock until the file is done; the transfers themselves take real time.
    void RunUntilDone(const DownloadManifestFile& file) {
        // The deadline uses the real clock, so a stalled transfer ends the loop instead of hanging
        // the run. Running out of time reports nothing here; the callers notice it from the status
        // they check next.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!file.isDone() && std::chrono::steady_clock::now() < end) {
            Download::UpdateDownloads();
            app.engine.Step(1.0 / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Members are destroyed in reverse order, so the app outlives the server that serves files
    // from its folder.
    AssetsApp app;
    LogCapture log;
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

TEST_F(DownloadManifestFileTest, FetchesStagesAndActivatesTheServersManifest) {
    // The last argument becomes the manifest's appVersion, which later proves that the activated
    // manifest is the one from the server.
    app.WriteManifest(app.dir / "server/Android/game", "game", 5, "server");
    auto file = Load("game");
    EXPECT_EQ(file->status, LoadableStatus::CheckVersion);
    RunUntilDone(*file);
    ASSERT_EQ(file->status, LoadableStatus::SuccessToLoad) << file->error;
    EXPECT_EQ(file->version(), 5);
    EXPECT_EQ(file->pathOrURL, Versions::DownloadURL + "Android/game");
    EXPECT_EQ(ReadText(app.dir / "cache/Download/game"), ReadText(app.dir / "server/Android/game"));
    EXPECT_TRUE(log.Has("Read game with version 5 crc "));
    // A successful load has only staged the file; nothing is active until Override.
    EXPECT_EQ(Versions::GetManifest("game"), nullptr);

    // Override returns an error text, and an empty one means that it did not fail.
    ASSERT_EQ(file->Override(), "");
    ASSERT_NE(Versions::GetManifest("game"), nullptr);
    EXPECT_EQ(Versions::GetManifest("game")->appVersion, "server");
    EXPECT_EQ(ReadText(Versions::GetDownloadDataPath("game")), ReadText(app.dir / "server/Android/game"));
    EXPECT_EQ(ReadText(Versions::GetDownloadDataPath("game.version")),
              ReadText(app.dir / "server/Android/game.version"));
    EXPECT_TRUE(log.Has("Copy " + (app.dir / "cache/Download/game") + " to " +
                        Versions::GetDownloadDataPath("game") + "."));
    file->Release();

    // The staged copy matches the fresh version file: only the version file travels.
    fs::remove(app.dir / "server/Android/game");
    // With the manifest gone from the server, a second request for it would end in 404, so success
    // shows that the staged copy was reused.
    auto again = Load("game");
    RunUntilDone(*again);
    EXPECT_EQ(again->status, LoadableStatus::SuccessToLoad) << again->error;
    EXPECT_TRUE(log.Has("Skip to download game, because nothing to update."));
    again->Release();
}

TEST_F(DownloadManifestFileTest, VersionedNameFetchesThatCopyAndActivatesThePlainName) {
    Strata::Manifest m;
    m.name = "game";
    m.version = 7;
    m.AddAsset("Assets/Scenes/Login.scene");
    const auto saved = m.Save(app.dir / "server/Android/game");
    ASSERT_TRUE(saved.ok()) << saved.error;
    fs::remove(app.dir / "server/Android/game");  // only the versioned copies remain on the server

    // The versioned name selects which server file to fetch, but the manifest is activated as
    // "game". The checks below therefore expect plain names in the data path and no file under the
    // versioned name.
    auto file = Load(saved.versionedName);
    RunUntilDone(*file);
    ASSERT_EQ(file->status, LoadableStatus::SuccessToLoad) << file->error;
    ASSERT_EQ(file->Override(), "");
    ASSERT_NE(Versions::GetManifest("game"), nullptr);
    EXPECT_EQ(Versions::GetManifest("game")->version, 7);
    EXPECT_TRUE(fs::exists(Versions::GetDownloadDataPath("game")));
    EXPECT_TRUE(fs::exists(Versions::GetDownloadDataPath("game.version")));
    EXPECT_FALSE(fs::exists(Versions::GetDownloadDataPath(saved.versionedName)));
    file->Release();
}

TEST_F(DownloadManifestFileTest, FailuresFinishTheLoadWithTheirText) {
    // Without retries, each failing request ends its load at the first attempt.
    Download::MaxRetryTimes = 0;
    std::ofstream(app.dir / "server/Android/novers") << "manifest without a version file";
    // This version file lets the load pass its first step, so the 404 comes from the manifest
    // request that follows.
    std::ofstream(app.dir / "server/Android/nomanifest.version") << "3,10,1234";
    struct Case {
        std::string name;
        std::string error;  // a part of the error text
    };
    const Case cases[] = {
        {"novers", "404"},
        {"missing", "404"},
        {"nomanifest", "404"},  // the version file was read, the manifest is missing
        {"../escape", "Refused manifest name '../escape'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = Load(c.name);
        RunUntilDone(*file);
        // Both states are accepted because a failed load gives back its reference and may already
        // have been unloaded by the time the loop stops.
        EXPECT_TRUE(file->status == LoadableStatus::FailedToLoad || file->status == LoadableStatus::Unloaded);
        EXPECT_FALSE(file->error.empty());
        EXPECT_NE(file->error.find(c.error), std::string::npos) << file->error;
        EXPECT_EQ(file->Override(), "");  // a failed load activates nothing
    }
    // Joined to the staging folder, "../escape" would turn cache/Download/../escape into
    // cache/escape, so these are the places where a name that was not refused would leave files.
    EXPECT_FALSE(fs::exists(app.dir / "cache/escape"));
    EXPECT_FALSE(fs::exists(app.dir / "cache/escape.version"));
    EXPECT_EQ(Versions::GetManifest("nomanifest"), nullptr);
    // The version file was fetched before the manifest failed, yet it must not reach the data path
    // without its manifest.
    EXPECT_FALSE(fs::exists(Versions::GetDownloadDataPath("nomanifest.version")));
}

}  // namespace
