#pragma once
// The update pipeline's test content and fixture: content version 1 built into an application package,
// version 2 (one bundle changed, one added, one removed) built onto an update server folder served on
// 127.0.0.1 by the devserver, and one start of the application with the operations run frame by frame
// under the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "assets/asset.h"
#include "assets/bundle.h"
#include "assets/clear_versions.h"
#include "assets/download_versions.h"
#include "assets/get_download_size.h"
#include "assets/initialize_versions.h"
#include "assets/logger.h"
#include "assets/startup.h"
#include "assets/unpack_binary.h"
#include "assets/update_versions.h"
#include "assets/updater.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "content_fixture.h"
#include "devserver/dev_server.h"
#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace pipeline_test {

namespace fs = std::filesystem;
using Strata::Asset;
using Strata::Bundle;
using Strata::LoadableStatus;
using Strata::OperationStatus;
using Strata::Utility;
using Strata::Versions;

inline const char* kRulesV1 = R"({
  "manifest": "game", "version": 1, "appVersion": "1.0",
  "bundles": [
    {"name": "ui", "files": ["Assets/ResSource/UI/*.txt"], "builtin": true},
    {"name": "prefabs", "files": ["Assets/Prefabs/*.prefab"]},
    {"name": "text", "files": ["Assets/ResSource/Text/*.txt"]},
    {"name": "same", "files": ["Assets/ResSource/Same/*.txt"]},
    {"name": "old", "files": ["Assets/ResSource/Old/*.txt"]}
  ],
  "app": {"productName": "Demo", "firstScene": "Boot/Boot.scene"}
})";

inline const char* kRulesV2 = R"({
  "manifest": "game", "version": 2, "appVersion": "1.0", "writePack": %PACK%,
  "bundles": [
    {"name": "ui", "files": ["Assets/ResSource/UI/*.txt"], "builtin": true},
    {"name": "prefabs", "files": ["Assets/Prefabs/*.prefab"]},
    {"name": "text", "files": ["Assets/ResSource/Text/*.txt"]},
    {"name": "same", "files": ["Assets/ResSource/Same/*.txt"]},
    {"name": "added", "files": ["Assets/ResSource/Added/*.txt"]}
  ],
  "app": {"productName": "Demo", "firstScene": "Boot/Boot.scene"}
})";

inline std::map<std::string, std::string> CommonFiles() {
    return {{"Assets/ResSource/UI/Strings.txt", "ok=OK\n"},
            {"Assets/Prefabs/Hero.prefab", R"({"name": "Hero", "children": [{"name": "Sword"}]})"},
            {"Assets/ResSource/Same/Same.txt", "unchanged\n"},
            {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
            {"gameconfig.json", R"({"gameUrl": "http://127.0.0.1:9/"})"}};
}

inline std::string RulesV2(bool pack) {
    std::string rules = kRulesV2;
    rules.replace(rules.find("%PACK%"), 6, pack ? "true" : "false");
    return rules;
}

// Built once for the whole suite: v1 (application package and its server folder), v2, and v2 with a pack.
class Content {
  public:
    Content() {
        auto v1 = CommonFiles();
        v1["Assets/ResSource/Text/Tips.txt"] = "tips of version 1\n";
        v1["Assets/ResSource/Old/Old.txt"] = "removed in version 2\n";
        error = assets_test::BuildContent(dir / "content1", kRulesV1, v1, dir / "v1");
        auto v2 = CommonFiles();
        v2["Assets/ResSource/Text/Tips.txt"] = "tips of version 2, a little longer\n";
        v2["Assets/ResSource/Added/New.txt"] = "new in version 2\n";
        if (error.empty())
            error = assets_test::BuildContent(dir / "content2", RulesV2(false), v2, dir / "v2");
        if (error.empty())
            error = assets_test::BuildContent(dir / "content2p", RulesV2(true), v2, dir / "v2pack");
    }
    std::string ServerFolder(const std::string& build) const { return dir / (build + "/Bundles/Android"); }

    testing_support::TempDir dir;
    std::string error;
};

inline const Content& TheContent() {
    static const Content content;
    return content;
}

// One start of the application on the v1 package, with the persistent data kept across starts.
class PipelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(TheContent().error, "");
        Strata::Logger::Loggable = true;
        Start();
    }
    void TearDown() override {
        Versions::Reset();
        StopServer();
        engine::Application::Reset();
        engine::SceneManager::Reset();
    }

    void Start() {
        Versions::Reset();
        engine::AppPackage package;
        std::string error;
        ASSERT_TRUE(engine::AppPackage::Open(AppFolder(), package, error)) << error;
        package.Install();
        engine::Application::SetPersistentDataPath(sandbox / "data");
        engine::Application::SetTemporaryCachePath(sandbox / "cache");
        Versions::customLoadPath = [](std::string_view path) {
            return Strata::Startup::ShortName(path, Strata::LoadMode::LoadByNameWithoutExtension,
                                              {"Scenes", "Prefabs"});
        };
        Strata::Updater::EnsureCreated(engine);
    }
    void Restart() {
        Versions::Reset();
        Start();
    }

    // The installed application and the folder the builds lie in; other content overrides both.
    virtual std::string AppFolder() const { return TheContent().dir / "v1/app"; }
    virtual std::string BuildsFolder() const { return TheContent().dir.path(); }

    void Serve(const std::string& build) {
        StopServer();
        devserver::Options options;
        options.root = BuildsFolder() + "/" + build;
        options.log = [this](const std::string& line) {
            std::lock_guard lock(m_requestsMutex);
            m_requests.push_back(line);
        };
        server = std::make_unique<devserver::DevServer>(options);
        ASSERT_EQ(server->Start(), "");
        Versions::DownloadURL = server->BaseUrl() + "/Bundles/";
    }
    void StopServer() {
        if (server) server->Stop();
        server.reset();
    }
    // Bundle files fetched from the server since the last call (manifests and version files left out).
    std::set<std::string> TakeBundleRequests() {
        std::lock_guard lock(m_requestsMutex);
        std::set<std::string> bundles;
        for (const auto& line : m_requests) {
            const std::string prefix = "GET /Bundles/Android/";
            if (!line.starts_with(prefix)) continue;
            const std::string file =
                line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
            if (!file.starts_with("game")) bundles.insert(file);
        }
        m_requests.clear();
        return bundles;
    }

    // Frames on the manual clock until `done`; transfers finish in real time on their workers, so each
    // frame also waits a millisecond. Bounded at 30 s.
    bool StepUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine.Step(1.0 / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    template <class T>
    void RunToEnd(const std::shared_ptr<T>& operation) {
        ASSERT_TRUE(operation);
        ASSERT_TRUE(StepUntil([&] { return operation->isDone(); }))
            << operation->typeName() << " never ended";
        engine.Step(1.0 / 30);  // the frame step completes it and drops it from the running list
    }

    // The whole pipeline of the update screen. Returns the bundles it sized as missing.
    std::vector<Strata::DownloadInfo> Update(const std::string& expectedVersion, bool expectChanged) {
        auto initialize = Versions::InitializeAsync();
        RunToEnd(initialize);
        EXPECT_EQ(initialize->status, OperationStatus::Success) << initialize->error;

        const std::vector<std::string> manifests = {"game"};
        auto update = Versions::UpdateAsync(manifests);
        RunToEnd(update);
        EXPECT_EQ(update->status, OperationStatus::Success) << update->error;
        EXPECT_EQ(update->version(), expectedVersion);
        EXPECT_EQ(update->changed(), expectChanged);

        auto size = Versions::GetDownloadSizeAsync(*update, {});
        RunToEnd(size);
        EXPECT_EQ(size->status, OperationStatus::Success);
        auto download = Versions::DownloadAsync(size->result);
        RunToEnd(download);
        EXPECT_EQ(download->status, OperationStatus::Success) << download->error;
        EXPECT_FLOAT_EQ(download->progress, 1);
        EXPECT_EQ(download->downloadedBytes, size->totalSize);

        EXPECT_EQ(update->Override(), "");
        update->Dispose();
        auto clear = Versions::ClearAsync();
        RunToEnd(clear);
        EXPECT_EQ(clear->status, OperationStatus::Success);
        EXPECT_EQ(Versions::ManifestsVersion(), expectedVersion);
        return size->result;
    }

    std::string DataFile(const std::string& name) const { return sandbox / ("data/Bundles/" + name); }

    testing_support::TempDir sandbox;
    testing_support::LogCapture log;
    engine::Engine engine;
    std::unique_ptr<devserver::DevServer> server;

  private:
    std::mutex m_requestsMutex;
    std::vector<std::string> m_requests;
};

}  // namespace pipeline_test
