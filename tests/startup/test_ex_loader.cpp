// ExLoader against a loopback web server: the web picture cache (its paths, one download per URL,
// temporary files, size limit, failures, disposed loaders), "tex://" and the "i18n" substitution.
#include "startup/ex_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <lua.hpp>

#include "../assets/bundle_fixture.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "resources/fgui_texture_manager.h"
#include "startup/lua_bindings.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "ui/lua_bindings.h"
#include "ui/object_factory.h"
#include "ui/package.h"

namespace {

namespace fs = std::filesystem;
using host::ExLoadCreateDownLoad;
using host::ExLoader;

// Each byte is 200, alpha included, so pictures differ by size alone and the tests recognise a
// texture by its width or height. The cast widens the product to size_t before multiplying.
std::string Png(int w, int h) {
    engine::Image image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 200)};
    std::string bytes, error;
    engine::EncodePng(image, bytes, error);
    return bytes;
}

// Holds a temporary data folder, a loopback server and an engine that the tests step by hand. The
// constructor sets the data path before a test can create a loader, because cache paths are built
// under it, and adds the routes before the server starts. Paths that match no route, such as
// /missing.png, get a 404 answer.
class ExLoaderTest : public ::testing::Test {
  protected:
    ExLoaderTest() {
        engine::Application::SetPersistentDataPath(data.str());
        // The picture's size comes from its name: /img/banner_3x2.png matches "banner", 3 and 2
        // and is answered with a picture 3 wide and 2 high.
        server.server->Get(
            R"(/img/(\w+)_(\d+)x(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
                // Keyed by path alone, without host or query, so a test can look up its count with
                // a literal such as "/img/banner_3x2.png".
                ++requests[req.path];
                res.set_content(Png(std::stoi(req.matches[2]), std::stoi(req.matches[3])), "image/png");
            });
        server.server->Get("/broken.png", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests[req.path];
            // Sent with a success status and a picture's content type, so the failure has to come
            // from reading the bytes.
            res.set_content("these bytes are not a picture", "image/png");
        });
        server.server->Get("/big.png", [](const httplib::Request&, httplib::Response& res) {
            // 65536 bytes, four times the 16384 that the failure test sets as the limit.
            res.set_content(std::string(64 * 1024, 'x'), "image/png");
        });
        server.Start();
    }
    // The texture manager, size limit, packages and data path are process-wide and would carry
    // over into the next test. This body runs before the members are destroyed, so the engine and
    // the folder still exist while they are cleared.
    ~ExLoaderTest() override {
        ResManager::FguiTextureManager::Instance().Clear();
        ExLoadCreateDownLoad::SetMaxBytes(ExLoadCreateDownLoad::kDefaultMaxBytes);
        ui::Package::RemoveAllPackages();
        engine::Application::Reset();
    }

    // Downloads finish over engine frames, so waiting means stepping this fixture's engine.
    // Callers assert the result, which makes a callback that never comes a test failure.
    bool StepUntil(const std::function<bool()>& done) { return assets_test::StepUntil(engine, done); }
    // Runs a fixed number of frames, for checks that something does not happen: there is no
    // condition to wait for.
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(1.0 / 30);
    }
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> files;
        std::error_code ec;
        // With an error code, a cache folder that does not exist yet gives an empty list instead
        // of an exception. The entries come in no particular order.
        for (const auto& entry : fs::directory_iterator(fs::path(data.str()) / ExLoader::kWebCacheFolder, ec))
            files.push_back(entry.path().filename().string());
        return files;
    }

    testing_support::TempDir data;
    testing_support::LogCapture log;
    testing_support::LoopbackServer server;
    // operator[] creates a missing entry at zero, so a path that was never requested reads as 0.
    std::map<std::string, std::atomic<int>> requests;
    engine::Engine engine;
};

// Needs no server or engine, since CachePath only turns an address into a path. It therefore sets
// its own data folder first and resets the application itself at the end.
TEST(ExLoaderCache, PathsStayInTheCacheFolderAndKeepHostsApart) {
    testing_support::TempDir data;
    engine::Application::SetPersistentDataPath(data.str());
    const fs::path folder = fs::path(data.str()) / ExLoader::kWebCacheFolder;
    // The addresses try to leave the folder by plain, percent-encoded and backslash steps upward,
    // through the query and through a doubled slash. The others have no path at all or end in a
    // name that starts with a dot.
    for (const char* url :
         {"http://a.test/img/a.png", "https://a.test/../../etc/passwd", "http://a.test//etc/passwd",
          "http://a.test/img/%2e%2e%2f%2e%2e%2fx.png", "http://a.test/img/..%2F..%2Fx.png",
          "http://a.test/a.png?path=/../../../x", "http://a.test/..\\..\\x.png", "http://a.test",
          "http://a.test/img/.hidden", "http://a.test/img/.."}) {
        const auto path = ExLoader::CachePath(url);
        ASSERT_TRUE(path) << url;
        // The parent must be the folder itself, so the whole address has to become a single file
        // name with no subfolder.
        EXPECT_EQ(fs::path(*path).parent_path(), folder) << url;
        const std::string name = fs::path(*path).filename().string();
        // The allowed set has no '%', '?', '/' or backslash. It does allow dots, which is why the
        // first character is checked separately: that rules out "..", "." and hidden files.
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-"),
                  std::string::npos)
            << url << " -> " << name;
        EXPECT_NE(name[0], '.') << url;
    }
    EXPECT_NE(*ExLoader::CachePath("http://a.test/img/a.png"),
              *ExLoader::CachePath("http://b.test/img/a.png"));
    // Scheme, query and the case of the host do not count: these two addresses share one cached
    // file.
    EXPECT_EQ(*ExLoader::CachePath("http://A.test/img/a.png"),
              *ExLoader::CachePath("https://a.test/img/a.png?v=1"));
    // The picture's own file name is kept at the end, behind a prefix, so the extension survives.
    EXPECT_TRUE(ExLoader::CachePath("http://a.test/img/a.png")->ends_with("_a.png"));
    // Without a host there is no cache path, and the optional comes back empty.
    EXPECT_FALSE(ExLoader::CachePath("http:///img/a.png"));
    engine::Application::Reset();
}

TEST_F(ExLoaderTest, AWebPictureIsDownloadedOnceThenReadFromTheCache) {
    auto loader = std::make_shared<ExLoader>();
    int starts = 0, ends = 0, errors = 0;
    std::vector<int> progress;
    loader->StarDownFunc = [&] { ++starts; };
    loader->DownFunc = [&](int p) { progress.push_back(p); };
    loader->EndDownFunc = [&] { ++ends; };
    loader->ErrorDownFunc = [&] { ++errors; };
    const std::string url = server.Url("/img/banner_3x2.png");
    loader->SetUrl(url);
    // The start callback runs inside SetUrl, before any frame is stepped, so callbacks must be set
    // before the address.
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(loader->mExLoadCreateDownLoad);
    EXPECT_EQ(loader->mExLoadCreateDownLoad->node().name(), "ExLoadCreateDownLoad");
    ASSERT_TRUE(StepUntil([&] { return ends == 1; }));
    EXPECT_EQ(errors, 0);
    ASSERT_TRUE(loader->texture());
    EXPECT_EQ(loader->texture()->width(), 3);
    // The only reference is the loader's own; the finished download keeps none, and the loader has
    // let go of it too.
    EXPECT_EQ(loader->texture()->refCount(), 1);
    EXPECT_FALSE(loader->mExLoadCreateDownLoad);
    // 100 is not reported as progress; the end callback marks completion. Having no progress
    // reports at all also passes, as a small picture may arrive at once.
    for (int p : progress) EXPECT_LT(p, 100);
    ASSERT_EQ(CacheFiles().size(), 1u);  // the picture alone: no temporary file left
    EXPECT_EQ(fs::path(*ExLoader::CachePath(url)).filename().string(), CacheFiles()[0]);

    // The same address again: the cached file, no download, the same shared texture.
    auto again = std::make_shared<ExLoader>();
    again->StarDownFunc = [&] { ++starts; };
    again->SetUrl(url);
    EXPECT_EQ(starts, 1);
    // No frame is stepped between SetUrl and this check: a cached picture is shown immediately.
    EXPECT_EQ(again->texture(), loader->texture());
    EXPECT_EQ(loader->texture()->refCount(), 2);
    EXPECT_EQ(requests["/img/banner_3x2.png"], 1);
    loader->Dispose();
    again->Dispose();
}

TEST_F(ExLoaderTest, LoadersAskingForOneUrlShareOneDownloadAndADisposedOneIsLeftAlone) {
    const std::string url = server.Url("/img/shared_4x4.png");
    auto first = std::make_shared<ExLoader>(), second = std::make_shared<ExLoader>(),
         gone = std::make_shared<ExLoader>();
    int ends = 0;
    for (auto& l : {first, second, gone}) {
        l->EndDownFunc = [&] { ++ends; };
        l->SetUrl(url);
    }
    // The second request joins the running download instead of starting its own.
    EXPECT_EQ(first->mExLoadCreateDownLoad, second->mExLoadCreateDownLoad);
    gone->Dispose();  // while its picture downloads
    ASSERT_TRUE(StepUntil([&] { return ends == 2; }));
    // Extra frames give a late third callback, from the disposed loader, time to show up in the
    // count.
    StepFrames(3);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(requests["/img/shared_4x4.png"], 1);
    ASSERT_TRUE(first->texture());
    EXPECT_EQ(first->texture(), second->texture());
    // One reference for each of the two live loaders; the disposed one took none.
    EXPECT_EQ(first->texture()->refCount(), 2);
    EXPECT_FALSE(gone->texture());

    // A loader alone that goes away stops its download: nothing is cached.
    auto alone = std::make_shared<ExLoader>();
    alone->SetUrl(server.Url("/img/alone_2x2.png"));
    alone->Dispose();
    StepFrames(5);
    // The one file is shared_4x4.png from the first half of the test.
    EXPECT_EQ(CacheFiles().size(), 1u);
    EXPECT_EQ(ExLoadCreateDownLoad::Running(server.Url("/img/alone_2x2.png")), nullptr);
    first->Dispose();
    second->Dispose();
}

TEST_F(ExLoaderTest, FailedDownloadsCallTheErrorAndEndCallbacksAndCacheNothing) {
    ExLoadCreateDownLoad::SetMaxBytes(16 * 1024);
    // Three different causes: bytes that are no picture, a 404 answer and a body over the limit.
    for (const char* path : {"/broken.png", "/missing.png", "/big.png"}) {
        auto loader = std::make_shared<ExLoader>();
        int ends = 0, errors = 0;
        loader->EndDownFunc = [&] { ++ends; };
        loader->ErrorDownFunc = [&] { ++errors; };
        loader->SetUrl(server.Url(path));
        // The end callback comes after a failure as well, so it serves as the signal to wait for;
        // the error callback tells the two outcomes apart.
        ASSERT_TRUE(StepUntil([&] { return ends == 1; })) << path;
        EXPECT_EQ(errors, 1) << path;
        EXPECT_FALSE(loader->texture()) << path;
        EXPECT_TRUE(CacheFiles().empty()) << path;
        loader->Dispose();
    }
    // Only /big.png goes over the limit, so the message appears once for the three failures.
    EXPECT_EQ(log.Count("larger than 16384 bytes"), 1);
    // A second try downloads again: a failure is not remembered as a picture.
    auto loader = std::make_shared<ExLoader>();
    int ends = 0;
    loader->EndDownFunc = [&] { ++ends; };
    loader->SetUrl(server.Url("/broken.png"));
    ASSERT_TRUE(StepUntil([&] { return ends == 1; }));
    // One request from the loop above and one from this loader.
    EXPECT_EQ(requests["/broken.png"], 2);
    loader->Dispose();
}

TEST_F(ExLoaderTest, TexturesOfTheManagerThatCannotBeHadFail) {
    auto loader = std::make_shared<ExLoader>();
    loader->SetUrl("tex://");
    EXPECT_FALSE(loader->loadFailed());  // an empty name loads nothing
    EXPECT_FALSE(loader->texture());
    loader->SetUrl("tex://ui/icon_01");  // no content here: the texture manager has none
    EXPECT_TRUE(loader->loadFailed());
    EXPECT_FALSE(loader->texture());
}

// The sizes tell the textures apart: "i18n_title" uses the 2x2 picture, but its counterpart
// "cha_title" uses the 5x5 one, so a width of 5 proves the substitution. "i18n_only" has no
// counterpart and keeps its own width of 2.
TEST_F(ExLoaderTest, I18nItemsShowTheirChaVersionWhenThePackageHasOne) {
    std::map<std::string, std::string> files = {
        {"P_fui",
         R"({"name": "P", "textures": [{"name": "t", "file": "t.png"}, {"name": "u", "file": "u.png"}],
                      "images": [{"name": "i18n_title", "texture": "t"}, {"name": "cha_title", "texture": "u"},
                                 {"name": "i18n_only", "texture": "t"}]})"},
        {"P_t.png", Png(2, 2)},
        {"P_u.png", Png(5, 5)}};
    ASSERT_TRUE(ui::Package::AddPackage("P", [&](const std::string& path) -> ui::LoadedAsset {
        return {files[path], files.contains(path) ? "" : "missing"};
    }));
    auto loader = std::make_shared<ExLoader>();
    loader->SetUrl("ui://P/i18n_title");
    ASSERT_TRUE(loader->texture());
    EXPECT_EQ(loader->texture()->width(), 5);
    loader->SetUrl("ui://P/i18n_only");
    ASSERT_TRUE(loader->texture());
    EXPECT_EQ(loader->texture()->width(), 2);
    loader->Dispose();
}

}  // namespace

namespace {

// The loader is pushed as its base type, yet the script must reach the fields that ExLoader adds.
// Both sets of bindings are registered before the state starts. The script sets the callbacks
// before the url, because the start callback runs during that assignment.
TEST_F(ExLoaderTest, ScriptsSetTheLoadersFieldsByName) {
    lua::State state;
    ui::RegisterUiBindings(state);
    host::RegisterStartupBindings(state);
    ASSERT_TRUE(state.Start());
    auto loader = std::make_shared<ExLoader>();
    lua::detail::PushPointer(state.L(),
                             static_cast<ui::Loader*>(loader.get()));  // as the toolkit hands it out
    lua_setglobal(state.L(), "loader");
    ASSERT_TRUE(
        state.DoString("assert(ExLoader.URL_PREFIX == 'tex://')\n"
                       "loader.isAsyn = true\n"
                       "loader.StarDownFunc = function() started = true end\n"
                       "loader.EndDownFunc = function() ended = true end\n"
                       "loader.url = '" +
                       server.Url("/img/lua_2x3.png") + "'"));
    EXPECT_TRUE(loader->isAsyn);
    EXPECT_TRUE(lua_test::Eval(state, "started")->truthy());
    // Read before any frame is stepped, while the download is still held by the loader.
    EXPECT_TRUE(lua_test::Eval(state, "loader.mExLoadCreateDownLoad ~= nil")->truthy());
    ASSERT_TRUE(StepUntil([&] { return lua_test::Eval(state, "ended")->truthy(); }));
    EXPECT_EQ(loader->texture()->height(), 3);
    loader->Dispose();
}

}  // namespace
