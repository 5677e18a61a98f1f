/*
 * Loads raw files named in a manifest and checks where their bytes come from. One file ships with
 * the application and the other is served by a local development server, while the manifest holds
 * the size and CRC of both. Loading puts a copy in the download folder, and a later load compares
 * that copy with the manifest to decide whether it has to be fetched again.
 */
#include "assets/raw_file.h"

#include <gtest/gtest.h>

#include "assets/utility.h"
#include "assets_fixture.h"
#include "bundle_fixture.h"
#include "content_fixture.h"
#include "devserver/dev_server.h"
#include "support/log_capture.h"

namespace {

using Strata::LoadableStatus;
using Strata::RawFile;
using Strata::Versions;

class RawFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // "intro.bin" ships inside the application; "movie.bin" is on the update server.
        const std::string intro = app.dir.Write("app/assets/Bundles/intro.bin", "intro bytes");
        const std::string movie = app.dir.Write("server/Android/movie.bin", "movie bytes");
        Versions::SetPlayerAssets({"intro.bin"});
        auto manifest = std::make_shared<Strata::Manifest>();
        manifest->name = "game";
        // Size and CRC are taken from the source files themselves, so a copy passes the check only
        // if it matches them exactly. Each asset is tied to its bundle by the id that AddBundle
        // returns.
        for (const auto& [name, file] : {std::pair{"intro.bin", intro}, std::pair{"movie.bin", movie}}) {
            Strata::BundleInfo info;
            info.name = name;
            info.size = std::filesystem::file_size(file);
            info.crc = Strata::Utility::ComputeCRC32(file);
            const auto id = manifest->AddBundle(info);
            manifest->AddAsset(std::string("Assets/Raw/") + name);
            manifest->GetAsset(std::string("Assets/Raw/") + name)->bundle = id;
        }
        Versions::Override(manifest);
        devserver::Options options;
        options.root = app.dir / "server";
        server = std::make_unique<devserver::DevServer>(options);
        // The address is read after a successful start, when the server is listening.
        ASSERT_EQ(server->Start(), "");
        Versions::DownloadURL = server->BaseUrl() + "/";
    }
    // Runs frames until the load ends, in success or failure. The caller owns one reference and
    // has to release it.
    std::shared_ptr<RawFile> Load(const std::string& name) {
        auto file = RawFile::LoadAsync(name);
        EXPECT_TRUE(assets_test::StepUntil(app.engine, [&] { return file->isDone(); })) << name;
        return file;
    }

    assets_test::AssetsApp app;
    testing_support::LogCapture log;
    std::unique_ptr<devserver::DevServer> server;
};

TEST_F(RawFileTest, ABuiltInFileIsCopiedOnceAndAnIntactCopyIsNotFetchedAgain) {
    auto intro = Load("Assets/Raw/intro.bin");
    ASSERT_EQ(intro->status, LoadableStatus::SuccessToLoad) << intro->error;
    EXPECT_EQ(intro->savePath, Versions::GetDownloadDataPath("intro.bin"));
    EXPECT_EQ(intro->bytes, "intro bytes");
    EXPECT_EQ(assets_test::ReadFile(intro->savePath), "intro bytes");
    // A second request while the first is alive returns the same object and adds a reference,
    // which is why two releases follow.
    EXPECT_EQ(RawFile::LoadAsync("Assets/Raw/intro.bin"), intro);  // shared by name
    intro->Release();
    intro->Release();
    // Unloading happens in a later frame step, not inside Release, so frames run until the cache
    // is empty.
    assets_test::StepUntil(app.engine, [] { return RawFile::Cache().empty(); });
    EXPECT_EQ(intro->status, LoadableStatus::Unloaded);
    EXPECT_TRUE(intro->bytes.empty());

    auto again = Load("Assets/Raw/intro.bin");
    // The released object is not revived; a new one is made for the same name.
    EXPECT_NE(again, intro);
    EXPECT_EQ(again->status, LoadableStatus::SuccessToLoad);
    EXPECT_TRUE(again->bytes.empty());  // the copy on the device is intact: not read
    again->Release();

    auto missing = Load("Assets/Raw/none.bin");
    EXPECT_EQ(missing->error, "File not found.");
}

TEST_F(RawFileTest, ADamagedDownloadedCopyIsFetchedAgainFromTheServer) {
    app.dir.Write("data/Bundles/movie.bin", "MOVIE BYTES");  // the recorded size, another CRC
    auto movie = Load("Assets/Raw/movie.bin");
    ASSERT_EQ(movie->status, LoadableStatus::SuccessToLoad) << movie->error;
    // The bytes are filled because the file had to be fetched, and the file on disk must be
    // replaced as well.
    EXPECT_EQ(movie->bytes, "movie bytes");
    EXPECT_EQ(assets_test::ReadFile(Versions::GetDownloadDataPath("movie.bin")), "movie bytes");
    movie->Release();
}

}  // namespace
