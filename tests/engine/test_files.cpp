/*
 * Exercises reading an app's content from a folder or a zip archive, and the settings stored next
 * to it. AppPackage::Open parses app.json into a package object, and Install then publishes it to
 * static registries that SceneManager, Application, SortingLayer, Tags and Resources answer from.
 * Failures come back as false or null with a text that must name the file or key at fault. Because
 * the registries are static, the tests end by resetting what they set, or values would carry over
 * into the next test of the same process.
 */
#include <gtest/gtest.h>

#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/file_layer.h"
#include "engine/resources.h"
#include "engine/scene_manager.h"
#include "engine/sorting_layers.h"
#include "engine/stored_settings.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"

namespace {
using namespace engine;
using testing_support::TempDir;

using testing_support::MakeZip;

// Shared by the folder and the zip package, so both must open from identical content.
const char* kAppJson = R"({"productName": "t", "scenes": ["scenes/Boot.scene"]})";

TEST(FileLayer, ReadsFoldersAndArchivesAlike) {
    TempDir dir;
    dir.Write("pkg/assets/a.txt", "folder");
    MakeZip(dir / "pkg.zip", {{"assets/a.txt", "zipped"}, {"assets/sub/b.txt", "b"}, {"assets/c.txt", ""}});
    std::string out, error;
    ASSERT_TRUE(FileLayer::ReadAll(dir / "pkg/assets/a.txt", out));
    EXPECT_EQ(out, "folder");
    // "!/" separates the path of the archive on disk from the path of the entry inside it.
    ASSERT_TRUE(FileLayer::ReadAll(dir / "pkg.zip!/assets/a.txt", out));
    EXPECT_EQ(out, "zipped");
    // An empty entry is a successful read. `out` still holds "zipped" from the read before, so the
    // call must clear it, not just append nothing.
    ASSERT_TRUE(FileLayer::ReadAll(dir / "pkg.zip!/assets/c.txt", out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(FileLayer::Exists(dir / "pkg.zip!/assets/sub/b.txt"));
    EXPECT_FALSE(FileLayer::Exists(dir / "pkg.zip!/assets/missing"));
    // Only direct children are listed, as names relative to the folder: sub/b.txt is left out
    // although it exists.
    EXPECT_EQ(FileLayer::ListFiles(dir / "pkg.zip!/assets"), (std::vector<std::string>{"a.txt", "c.txt"}));
    EXPECT_FALSE(FileLayer::ReadAll(dir / "pkg.zip!/nope", out, &error));
    EXPECT_NE(error.find("nope"), std::string::npos);
    EXPECT_FALSE(FileLayer::ReadAll(dir / "missing.zip!/a", out, &error));
    EXPECT_NE(error.find("missing.zip"), std::string::npos);
    // Runs before `dir` goes out of scope, so no archive stays open on a file of a finished test.
    FileLayer::CloseArchives();
}

TEST(AppPackage, OpensFolderAndZipAndNamesTheFaultyFile) {
    TempDir dir;
    // The folder holds no scenes/Boot.scene, so Open succeeds without checking that listed scenes
    // exist, and PathOf below only builds a path.
    dir.Write("app/app.json", kAppJson);
    MakeZip(dir / "app.zip", {{"app.json", kAppJson}, {"scenes/Boot.scene", "{}"}});
    dir.Write("bad/app.json", "{\"scenes\": [");
    AppPackage p;
    std::string error;
    ASSERT_TRUE(AppPackage::Open(dir / "app", p, error)) << error;
    EXPECT_FALSE(p.isArchive);
    EXPECT_EQ(p.PathOf("scenes/Boot.scene"), dir / "app/scenes/Boot.scene");
    ASSERT_TRUE(AppPackage::Open(dir / "app.zip", p, error)) << error;
    EXPECT_TRUE(p.isArchive);
    p.Install();
    // `/` binds tighter than `+`, so this is the archive's path followed by "!/assets".
    EXPECT_EQ(Application::streamingAssetsPath(), dir / "app.zip" + "!/assets");
    // The result is the position in the "scenes" list, looked up by the bare name without folder
    // or extension.
    EXPECT_EQ(SceneManager::FindBuildScene("Boot"), 0);
    EXPECT_FALSE(AppPackage::Open(dir / "bad", p, error));
    EXPECT_NE(error.find("bad/app.json: invalid JSON at byte"), std::string::npos) << error;
    // 1e400 fits the JSON grammar but exceeds the range of a double, and it is reported as invalid
    // JSON even though nothing here reads "version".
    dir.Write("huge/app.json", R"({"scenes": ["a.scene"], "version": 1e400})");
    EXPECT_FALSE(AppPackage::Open(dir / "huge", p, error));
    EXPECT_NE(error.find("huge/app.json: invalid JSON"), std::string::npos) << error;
    dir.Write("named/app.json", R"({"scenes": ["a.scene"], "productName": 7})");
    EXPECT_FALSE(AppPackage::Open(dir / "named", p, error));
    EXPECT_NE(error.find("named/app.json: \"productName\" is not a string"), std::string::npos) << error;
    EXPECT_FALSE(AppPackage::Open(dir / "none", p, error));
    EXPECT_NE(error.find("none"), std::string::npos);
    SceneManager::Reset();
    Application::Reset();
    FileLayer::CloseArchives();
}

TEST(AppPackage, SortingLayersTagsAndBuiltInResources) {
    TempDir dir;
    dir.Write("app/app.json", R"({"scenes": ["scenes/Boot.scene"], "sortingLayers": ["Battle_Map", "UI_Top"],
                                  "tags": ["BattleCamera"]})");
    dir.Write("app/resources/Effects/Hit.prefab", R"({"name": "Hit", "children": [{"name": "Spark"}]})");
    dir.Write("app/resources/Broken.prefab", R"({"children": 1})");
    AppPackage p;
    std::string error;
    ASSERT_TRUE(AppPackage::Open(dir / "app", p, error)) << error;
    p.Install();
    // UI_Top is at index 1 in the list and gets id 2, so ids are not the plain list index.
    EXPECT_EQ(SortingLayer::NameToID("UI_Top"), 2);
    EXPECT_TRUE(Tags::Exists("BattleCamera"));

    Engine engine;
    Node* hit = Resources::Instantiate(engine, "Effects/Hit", nullptr, error);
    ASSERT_NE(hit, nullptr) << error;
    EXPECT_EQ(hit->name(), "Hit");
    EXPECT_NE(hit->Find("Spark"), nullptr);
    // The returned pointers are compared, so a name with or without ".prefab" must lead to the
    // same loaded template, not to two equal copies.
    EXPECT_EQ(Resources::LoadNodeTemplate("Effects/Hit.prefab", error),
              Resources::LoadNodeTemplate("Effects/Hit", error));
    EXPECT_EQ(Resources::Instantiate(engine, "Effects/Gone", nullptr, error), nullptr);
    EXPECT_NE(error.find("Effects/Gone.prefab"), std::string::npos) << error;
    EXPECT_EQ(Resources::Instantiate(engine, "Broken", nullptr, error), nullptr);
    // The JSON itself is valid; the fault is that "children" is not an array, and the error has to
    // point at the prefab file.
    EXPECT_NE(error.find("resources/Broken.prefab"), std::string::npos) << error;
    // Covers a parent step, an absolute path, an empty segment, a backslash and a dot segment.
    // "../app.json" would lead from the resources folder to a file that does exist, so the refusal
    // must come from the form of the path and not from a failed lookup.
    for (const char* unsafe : {"../app.json", "/etc/passwd", "a//b", "a\\b", "./x"}) {
        EXPECT_EQ(Resources::LoadNodeTemplate(unsafe, error), nullptr) << unsafe;
        EXPECT_NE(error.find("unsafe path"), std::string::npos) << unsafe;
    }

    dir.Write("bad/app.json", R"({"scenes": ["scenes/Boot.scene"], "tags": [1]})");
    EXPECT_FALSE(AppPackage::Open(dir / "bad", p, error));
    EXPECT_NE(error.find("\"tags\" must be an array of strings"), std::string::npos) << error;
    // Undoes what Install published, along with the resource root, before the folder behind it
    // goes away.
    Resources::SetRoot("");
    SortingLayer::SetLayers({});
    Tags::SetTags({});
    SceneManager::Reset();
    Application::Reset();
}

TEST(StoredSettings, PersistsAcrossReloadsWithoutLeavingATemporaryFile) {
    TempDir dir;
    Application::SetPersistentDataPath(dir.str());
    // Drops values loaded under an earlier path and starts from this test's directory.
    StoredSettings::Reload();
    StoredSettings::SetInt("i", 7);
    StoredSettings::SetFloat("f", 0.25f);
    StoredSettings::SetString("s", "text");
    ASSERT_TRUE(StoredSettings::Save());
    // Without this reload the getters could answer from memory and the test would pass even if
    // nothing had reached the disk.
    StoredSettings::Reload();
    EXPECT_EQ(StoredSettings::GetInt("i"), 7);
    EXPECT_FLOAT_EQ(StoredSettings::GetFloat("f"), 0.25f);
    EXPECT_EQ(StoredSettings::GetString("s"), "text");
    EXPECT_EQ(StoredSettings::GetInt("s", -1), -1);  // wrong type reads as the default
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp"));
    StoredSettings::DeleteAll();
    Application::Reset();
    // Comes after the path reset, so that later readers no longer get settings loaded from this
    // test's directory.
    StoredSettings::Reload();
}

}  // namespace
