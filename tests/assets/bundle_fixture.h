#pragma once
// Bundles written by the engine's bundle writer into the download data folder, and the manifest that
// lists them, activated in the registry: content for the loadable tests without a content build.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/manifest.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "engine/bundle_writer.h"
#include "engine/engine.h"

namespace assets_test {

struct TestObject {
    std::string path;
    engine::AssetType type = engine::AssetType::Text;
    std::string bytes;
};

struct TestBundle {
    TestBundle(std::string bundleName, std::vector<TestObject> bundleObjects = {},
               std::vector<std::int32_t> bundleDeps = {})
        : name(std::move(bundleName)), objects(std::move(bundleObjects)), deps(std::move(bundleDeps)) {}
    std::string name;
    std::vector<TestObject> objects;
    std::vector<std::int32_t> deps;  // ids: positions in the list given to ActivateBundles
};

inline TestObject Text(std::string path, std::string text) {
    return {std::move(path), engine::AssetType::Text, std::move(text)};
}
inline TestObject Template(std::string path, const std::string& name) {
    return {std::move(path), engine::AssetType::NodeTemplate, R"({"name": ")" + name + R"("})"};
}
inline TestObject SceneOf(std::string path, const std::string& root) {
    return {std::move(path), engine::AssetType::Scene,
            R"({"name": "S", "nodes": [{"name": ")" + root + R"("}]})"};
}

// Writes every bundle into the download data folder (a bundle without objects is not written, so it
// fails to load) and activates a manifest of them.
inline std::shared_ptr<Strata::Manifest> ActivateBundles(const std::vector<TestBundle>& bundles,
                                                         const std::string& manifestName = "game") {
    auto manifest = std::make_shared<Strata::Manifest>();
    manifest->name = manifestName;
    manifest->onReadAsset = Strata::Versions::OnReadAsset;
    for (const auto& bundle : bundles) {
        Strata::BundleInfo info;
        info.name = bundle.name;
        info.deps = bundle.deps;
        const std::string file = Strata::Versions::GetDownloadDataPath(bundle.name);
        if (!bundle.objects.empty()) {
            engine::BundleWriter writer;
            std::string error;
            for (const auto& object : bundle.objects)
                EXPECT_TRUE(writer.Add(object.path, object.type, object.bytes, error)) << error;
            EXPECT_TRUE(writer.WriteFile(file, error)) << error;
            info.size = std::filesystem::file_size(file);
            info.crc = Strata::Utility::ComputeCRC32(file);
        }
        const std::int32_t id = manifest->AddBundle(info);
        for (const auto& object : bundle.objects) {
            manifest->AddAsset(object.path);
            manifest->GetAsset(object.path)->bundle = id;
        }
    }
    Strata::Versions::Override(manifest);
    return manifest;
}

// Frames on the manual clock until `done`; engine loads read on worker threads in real time, so each
// frame also waits a millisecond. Bounded at 10 s.
inline bool StepUntil(engine::Engine& engine, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine.Step(1.0 / 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace assets_test
