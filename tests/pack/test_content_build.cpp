/*
 * Runs the packer's build command on small content folders and checks both what it writes and what
 * it refuses. A test fills a temporary folder with MakeContent, changes the rules or a file where
 * it needs to, calls Pack with command-line arguments and then judges the exit status, the message
 * and the output tree. Good builds are read back through the engine's own loaders, from a folder
 * package or a zipped one. Those loaders keep loaded bundles, open archives, sorting layers and
 * tags in process-wide state, which has to be cleared before the next test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "assets/crc32.h"
#include "assets/manifest.h"
#include "assets/manifest_version_file.h"
#include "assets/player_settings.h"
#include "content_fixture.h"
#include "engine/app_package.h"
#include "engine/asset_bundle.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/sorting_layers.h"
#include "support/log_capture.h"

namespace {
using namespace pack_test;
using testing_support::TempDir;
namespace fs = std::filesystem;

// Computes the checksum from bytes a test has read back from disk, so a recorded CRC is compared
// with what the file really holds.
uint32_t Crc(const std::string& bytes) {
    Strata::CRC32 crc;
    crc.Accumulate(bytes);
    return crc.crc();
}

// Gives each test its own temporary folder and log capture. gtest calls TearDown before it
// destroys these members, so bundles and archives are let go while dir still exists.
class ContentBuildTest : public ::testing::Test {
  protected:
    // Loaded bundles and open archives are reached through static functions and belong to no
    // fixture object, so without this they would still be there for the next test in the process.
    // The bundles are unloaded before the archives they may have been read from are closed.
    void TearDown() override {
        for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
        engine::FileLayer::CloseArchives();
    }
    std::string content() const { return dir / "content"; }
    TempDir dir;
    testing_support::LogCapture log;
};

// Builds the same content twice for each package form and compares the complete output trees, so a
// timestamp, a random name or an unstable file order in the output would fail the test.
TEST_F(ContentBuildTest, SameContentBuildsToIdenticalBytes) {
    MakeContent(dir);
    for (const char* variant : {"folder", "zip"}) {
        std::vector<std::string> extra;
        if (std::string(variant) == "zip") extra.push_back("--zip");
        std::map<std::string, std::string> trees[2];
        for (int i = 0; i < 2; ++i) {
            // The two outputs of a variant go to separate folders, such as zip0 and zip1, so the
            // second build can't pass by leaving the first one's files in place.
            const std::string out = dir / (std::string(variant) + std::to_string(i));
            std::vector<std::string> args = {"build", content(), out};
            args.insert(args.end(), extra.begin(), extra.end());
            const PackRun r = Pack(args);
            ASSERT_EQ(r.status, 0) << r.err;
            trees[i] = ReadTree(out);
        }
        EXPECT_EQ(trees[0], trees[1]) << variant;
        // Equality alone would also hold for two empty trees, so the package itself must be
        // present: app.zip with --zip, otherwise the folder app with its app.json.
        EXPECT_EQ(trees[0].count(std::string(variant) == "zip" ? "app.zip" : "app/app.json"), 1u);
    }
}

// Follows one build from the server files to the package: the manifest's records are checked
// against the bundles on disk, the version file against the manifest, and the package's settings
// against the rules.
TEST_F(ContentBuildTest, WritesServerFilesManifestAndAppPackage) {
    MakeContent(dir);
    const std::string out = dir / "out";
    const PackRun r = Pack({"build", content(), out});
    ASSERT_EQ(r.status, 0) << r.err;
    // No --platform is given here, so the server files land in the default platform's folder,
    // Android.
    const std::string server = out + "/Bundles/Android";

    Strata::Manifest m;
    // Load returns an error text; an empty one means success.
    ASSERT_EQ(m.Load(server + "/game"), "");
    EXPECT_EQ(m.version, 7);
    EXPECT_EQ(m.appVersion, "1.2.0");
    EXPECT_TRUE(m.useBinary);
    ASSERT_EQ(m.bundles().size(), 5u);
    // A bundle's position in this list is its number elsewhere in the manifest: dependencies,
    // assets and groups refer to bundles by index, so a changed order would shift them all.
    const std::vector<std::string> names = {"ui/atlas", "ui/icons", "lua", "scenes", "data"};
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& b = m.bundles()[i];
        EXPECT_EQ(b.name, names[i]);
        std::string bytes;
        // Size and CRC must describe the file as written, so both are worked out again from its
        // bytes.
        ASSERT_TRUE(engine::FileLayer::ReadAll(server + "/" + b.name, bytes));
        EXPECT_EQ(b.crc, Crc(bytes)) << b.name;
        EXPECT_EQ(b.size, bytes.size()) << b.name;
    }
    EXPECT_EQ(m.bundles()[1].deps, (std::vector<int32_t>{0})) << "the icons' sprites use the atlas texture";
    EXPECT_TRUE(m.bundles()[0].deps.empty());
    ASSERT_NE(m.GetAsset("Assets/LuaAssetBundle/Game/Main.lua.txt"), nullptr);
    EXPECT_EQ(m.GetAsset("Assets/LuaAssetBundle/Game/Main.lua.txt")->bundle, 2);
    EXPECT_EQ(m.GetAsset("notes.txt"), nullptr) << "files no rule claims stay out";
    ASSERT_EQ(m.groups().size(), 2u);
    EXPECT_EQ(m.groups()[0].name, "base");
    // The group holds "scenes" (3) before "lua" (2), so the manifest keeps an order that isn't
    // sorted by index.
    EXPECT_EQ(m.groups()[1].bundles, (std::vector<int32_t>{3, 2}));

    std::string manifestBytes;
    ASSERT_TRUE(engine::FileLayer::ReadAll(server + "/game", manifestBytes));
    // The version file carries the CRC of the manifest's bytes, and the same number in decimal
    // names the versioned copies. With a CRC of 1234 they would be game_1234 and
    // game_1234.version.
    const auto version = Strata::ManifestVersionFile::Read(server + "/game.version");
    EXPECT_EQ(version.version, 7);
    EXPECT_EQ(version.crc, Crc(manifestBytes));
    const std::string versioned = "game_" + std::to_string(version.crc);
    // The build also prints the versioned name on standard output.
    EXPECT_NE(r.out.find(versioned), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(server + "/" + versioned));
    EXPECT_TRUE(fs::exists(server + "/" + versioned + ".version"));
    EXPECT_TRUE(fs::exists(server + "/game.bin"));

    engine::AppPackage app;
    std::string error;
    ASSERT_TRUE(engine::AppPackage::Open(out + "/app", app, error)) << error;
    EXPECT_EQ(app.productName, "Demo");
    EXPECT_EQ(app.scenes, (std::vector<std::string>{"scenes/Boot.scene"}));
    // PathOf turns a path inside the package into one the file layer can open, whether the package
    // is a folder or a zip.
    const auto settings = Strata::PlayerSettings::Read(app.PathOf("assets/PlayerSettings.json"));
    // These are the built-in bundles, which travel inside the package; "lua", for one, is left to
    // the server files.
    EXPECT_EQ(settings.assets, (std::vector<std::string>{"ui/atlas", "ui/icons"}));
    EXPECT_EQ(settings.manifests, (std::vector<std::string>{"game"}));
    EXPECT_EQ(settings.parallelDownloads, 1);  // one file after another unless the rules say otherwise
    EXPECT_TRUE(engine::FileLayer::Exists(app.PathOf("assets/gameconfig.json")));
    EXPECT_TRUE(engine::FileLayer::Exists(app.PathOf("assets/Bundles/game.version")));
    EXPECT_FALSE(engine::FileLayer::Exists(app.PathOf("assets/Bundles/lua"))) << "only built-in bundles ship";
}

// Loads bundles, a sprite and the manifest straight from inside app.zip, with no unpacking step in
// between.
TEST_F(ContentBuildTest, BuiltInBundlesLoadFromTheZippedPackage) {
    MakeContent(dir);
    const std::string out = dir / "out";
    ASSERT_EQ(Pack({"build", content(), out, "--zip", "--platform", "iOS"}).status, 0);
    // The --platform value names the folder below Bundles, here iOS in place of Android.
    EXPECT_TRUE(fs::exists(out + "/Bundles/iOS/game"));
    engine::AppPackage app;
    std::string error;
    ASSERT_TRUE(engine::AppPackage::Open(out + "/app.zip", app, error)) << error;
    // The sprite lives in "ui/icons" but its texture lives in "ui/atlas", so both bundles are
    // loaded before the sprite is asked for.
    auto atlas = engine::AssetBundle::LoadFromFile(app.PathOf("assets/Bundles/ui/atlas"));
    auto icons = engine::AssetBundle::LoadFromFile(app.PathOf("assets/Bundles/ui/icons"));
    ASSERT_TRUE(atlas && icons);
    auto sprite = icons->LoadAsset<engine::Sprite>("Assets/ResSource/UI/Icon.sprite");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture()->width(), 8);
    Strata::Manifest m;
    EXPECT_EQ(m.Load(app.PathOf("assets/Bundles/game")), "");
    // The packaged manifest lists all five bundles although the package doesn't hold them all, so
    // the game can know of a bundle that wasn't shipped with it.
    EXPECT_EQ(m.bundles().size(), 5u);
}

// build.json's sorting layers and tags reach app.json; its resources folder becomes the package's
// resources/, from which node templates instantiate without the asset system.
TEST_F(ContentBuildTest, SortingLayersTagsAndResourcesReachThePackage) {
    std::string rules = kRules;
    // This text must occur in kRules exactly as written: find would otherwise give npos, and
    // replace throws on that position.
    const std::string from = R"("firstScene": "Boot/Boot.scene",)";
    // Keeps the old entry and adds the new keys right after it, inside the same "app" object.
    rules.replace(
        rules.find(from), from.size(),
        from +
            R"( "sortingLayers": ["Battle_Map", "UI_Top"], "tags": ["BattleCamera"], "resources": "Res",)");
    MakeContent(dir, rules);
    // Written below Res because the rules now name that folder; in the package the same files sit
    // below resources/.
    dir.Write("content/Res/Models/Cube.prefab", R"({"name": "Cube"})");
    dir.Write("content/Res/readme.txt", "kept as it is");
    const std::string out = dir / "out";
    const PackRun r = Pack({"build", content(), out, "--zip"});
    ASSERT_EQ(r.status, 0) << r.err;
    engine::AppPackage app;
    std::string error;
    ASSERT_TRUE(engine::AppPackage::Open(out + "/app.zip", app, error)) << error;
    EXPECT_EQ(app.sortingLayers, (std::vector<std::string>{"Battle_Map", "UI_Top"}));
    EXPECT_EQ(app.tags, (std::vector<std::string>{"BattleCamera"}));
    // Instantiate is given no package, so this one has to be installed before the call.
    app.Install();
    engine::Engine engine;
    // The name is relative to resources/ and has no extension: "Models/Cube" finds
    // Models/Cube.prefab.
    engine::Node* cube = engine::Resources::Instantiate(engine, "Models/Cube", nullptr, error);
    ASSERT_NE(cube, nullptr) << error;
    EXPECT_EQ(cube->name(), "Cube");
    std::string text;
    // A file that is no node template is carried along too, with its text unchanged.
    EXPECT_TRUE(engine::FileLayer::ReadAll(app.PathOf("resources/readme.txt"), text));
    EXPECT_EQ(text, "kept as it is");
    // The resource root, the sorting layers and the tags are process-wide and TearDown doesn't
    // touch them, so they are reset here for the tests that follow.
    engine::Resources::SetRoot("");
    engine::SortingLayer::SetLayers({});
    engine::Tags::SetTags({});
}

// Files of the content folder that the rules name go into the package's streaming assets at their paths,
// as they are, in the folder package and in the zipped one.
TEST_F(ContentBuildTest, StreamingAssetsLandInThePackageAtTheirPaths) {
    MakeContent(dir);
    for (const char* package : {"app", "app.zip"}) {
        // The output folder borrows the package's name, so the paths opened below are app/app for
        // the folder form and app.zip/app.zip for the zipped one.
        const std::string out = dir / package;
        std::vector<std::string> args = {"build", content(), out};
        if (std::string(package) == "app.zip") args.push_back("--zip");
        ASSERT_EQ(Pack(args).status, 0);
        engine::AppPackage app;
        std::string error;
        ASSERT_TRUE(engine::AppPackage::Open(out + "/" + package, app, error)) << error;
        // The first part of each pair is the path in the streaming assets, the second the source
        // in the content folder. std::pair deduces const char* for the literals, so strings of
        // different lengths still give pairs of one type, which the list needs.
        for (const auto& [path, file] : {std::pair{"Splash.png", "LocalRes/Splash.png"},
                                         std::pair{"Pictures/Logo.png", "LocalRes/Logo.png"}}) {
            std::string packed, source;
            ASSERT_TRUE(engine::FileLayer::ReadAll(app.PathOf(std::string("assets/") + path), packed))
                << package << " " << path;
            ASSERT_TRUE(engine::FileLayer::ReadAll(content() + "/" + file, source));
            EXPECT_EQ(packed, source) << package << " " << path;
        }
        // The path on the left of a rule's entry alone decides where the file goes, so nothing may
        // appear under its source path.
        EXPECT_FALSE(engine::FileLayer::Exists(app.PathOf("assets/LocalRes/Splash.png"))) << package;
        engine::FileLayer::CloseArchives();
    }
}

// Each broken content folder is refused with exit status 1, a message naming the file and the rule, and
// nothing written: no output folder and no temporary folder beside it.
TEST_F(ContentBuildTest, RefusesBrokenContentWithoutLeavingOutput) {
    // Returns a copy of kRules with the first occurrence of one text replaced and later ones left
    // alone. The text has to occur in kRules; the check names the one that doesn't.
    auto rules = [](const std::string& from, const std::string& to) {
        std::string r = kRules;
        const size_t at = r.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return r.replace(at, from.size(), to);
    };
    // The whole rule of bundle 2, so that a case can append another rule behind it: "extra" then
    // becomes bundles[3] and moves "scenes" to 4.
    const std::string lua = R"({"name": "lua", "files": ["Assets/LuaAssetBundle/**"]})";
    // One entry of the streaming assets, swapped by several cases while the entry for
    // Pictures/Logo.png stays. That is why renaming it to "Pictures" clashes: the same name would
    // have to be a file and a folder.
    const std::string splash = R"("Splash.png": "LocalRes/Splash.png")";
    // One broken content folder: the rules it is built from, an optional change to its files, and
    // what the error must say.
    struct Case {
        const char* what;
        // The complete text of build.json, which needn't be valid JSON.
        std::string rules;
        // Left empty when the rules alone are at fault. The sprite case needs both: a.none gives
        // the edited pattern a file to match, so the build gets past the no-match check and
        // reaches the missing texture.
        std::function<void(const TempDir&)> change;
        // Pieces of text that must all occur in the message. Syntax errors are placed by line and
        // column, both counted from 1: the text {"manifest": with its trailing space has 13
        // characters, so the missing value is reported at 1:14.
        std::vector<std::string> message;
    } cases[] = {
        {"file in two bundles",
         rules(lua, lua + R"(, {"name": "extra", "files": ["Assets/LuaAssetBundle/Game/*"]})"),
         {},
         {"bundles[3] \"extra\"",
          "file \"Assets/LuaAssetBundle/Game/Main.lua.txt\" is claimed by bundles \"lua\" and \"extra\""}},
        {"missing file",
         rules("Assets/Scenes/Login.scene", "Assets/Scenes/Gone.scene"),
         {},
         {"bundles[3] \"scenes\"", "missing file \"Assets/Scenes/Gone.scene\""}},
        {"pattern matching nothing",
         rules("Assets/Prefabs/*.prefab", "Assets/Nothing/**"),
         {},
         {"bundles[3] \"scenes\"", "pattern \"Assets/Nothing/**\" matches no file"}},
        {"comma in a path",
         kRules,
         [](const TempDir& d) { d.Write("content/Assets/LuaAssetBundle/a,b.lua.txt", "x"); },
         {"bundles[2] \"lua\"", "file name \"Assets/LuaAssetBundle/a,b.lua.txt\" holds a \",\""}},
        {"line break in a path",
         kRules,
         [](const TempDir& d) { d.Write("content/Assets/LuaAssetBundle/a\nb.txt", "x"); },
         {"bundles[2] \"lua\"", "file name \"Assets/LuaAssetBundle/a\\nb.txt\""}},
        {"comma in a bundle name",
         rules("\"name\": \"lua\"", "\"name\": \"lu,a\""),
         {},
         {"bundles[2] \"lu,a\"", "the bundle name holds a \",\" or a line break"}},
        {"line break in a group name",
         rules("\"battle\"", "\"bat\\ntle\""),
         {},
         {"groups \"bat\\ntle\"", "without \",\" or line breaks"}},
        {"absolute bundle name",
         rules("\"name\": \"lua\"", "\"name\": \"/tmp/lua\""),
         {},
         {"bundles[2] \"/tmp/lua\"", "absolute or climbs out of its folder"}},
        {"bundle name climbing out",
         rules("\"name\": \"data\"", "\"name\": \"ui/../../data\""),
         {},
         {"bundles[4] \"ui/../../data\"", "absolute or climbs out of its folder"}},
        {"sprite without its texture",
         rules("Assets/ResSource/UI/*.png", "Assets/ResSource/UI/*.none"),
         [](const TempDir& d) { d.Write("content/Assets/ResSource/UI/a.none", "x"); },
         {"bundles[1] \"ui/icons\"",
          "needs the texture \"Assets/ResSource/UI/Atlas.png\", which no bundle holds"}},
        {"damaged texture",
         kRules,
         [](const TempDir& d) { d.Write("content/Assets/ResSource/UI/Atlas.png", "junk"); },
         {"bundles[0] \"ui/atlas\"", "Assets/ResSource/UI/Atlas.png: not a PNG or JPEG image"}},
        {"malformed skeleton",
         kRules,
         [](const TempDir& d) {
             // A parent has to stand earlier in the array than the bone that names it; "leg"
             // doesn't occur as a bone at all.
             d.Write("content/Assets/ResSource/Config/Hero.skeleton",
                     R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "leg"}]})");
         },
         {"bundles[4] \"data\"",
          "Assets/ResSource/Config/Hero.skeleton: bone \"arm\": parent \"leg\" is not a bone defined before "
          "it"}},
        {"material with a malformed colour",
         kRules,
         [](const TempDir& d) {
             // Two numbers stand where the colour needs four.
             d.Write("content/Assets/ResSource/Config/Line.mat", R"({"color": [1, 0]})");
         },
         {"bundles[4] \"data\"",
          "Assets/ResSource/Config/Line.mat: a material's \"color\" must be an array of 4 numbers"}},
        {"material without its texture",
         kRules,
         [](const TempDir& d) {
             // The material itself is well formed; its fault shows when the texture it names is
             // looked up among the files the bundles hold.
             d.Write("content/Assets/ResSource/Config/Line.mat",
                     R"({"texture": "Assets/ResSource/Gone.png"})");
         },
         {"bundles[4] \"data\"", "needs the texture \"Assets/ResSource/Gone.png\", which no bundle holds"}},
        {"broken built-in resource",
         rules(R"("firstScene": "Boot/Boot.scene",)",
               R"("firstScene": "Boot/Boot.scene", "resources": "Res",)"),
         [](const TempDir& d) { d.Write("content/Res/Bad.prefab", R"({"children": 1})"); },
         {"app.resources \"Res\"", "Bad.prefab"}},
        {"missing resources folder",
         rules(R"("firstScene": "Boot/Boot.scene",)",
               R"("firstScene": "Boot/Boot.scene", "resources": "Gone",)"),
         {},
         {"app.resources \"Gone\": missing folder"}},
        {"sorting layer named twice",
         rules(R"("firstScene": "Boot/Boot.scene",)",
               R"("firstScene": "Boot/Boot.scene", "sortingLayers": ["A", "A"],)"),
         {},
         {"\"app\"", "\"sortingLayers\" names \"A\" twice"}},
        {"missing first scene",
         rules("Boot/Boot.scene", "Boot/Gone.scene"),
         {},
         {"\"app\"", "missing file \"Boot/Gone.scene\""}},
        {"upper-case manifest name",
         rules("\"game\"", "\"Game\""),
         {},
         {"\"manifest\"", "must be lower-case"}},
        {"unknown key",
         rules("\"builtin\": true}", "\"buildin\": true}"),
         {},
         {"bundles[0] \"ui/atlas\"", "unknown key \"buildin\""}},
        {"not JSON",
         "{\"manifest\": ",
         {},
         {"build.json:1:14: syntax error while parsing value - unexpected end of input"}},
        {"not JSON on a later line",
         "{\n  \"manifest\": \"game\",\n  \"version\" 7\n}",
         {},
         {"build.json:3:13: syntax error while parsing object separator"}},
        {"number beyond double range", "{\"manifest\": \"demo\", \"version\": 1e400}", {}, {"invalid JSON"}},
        {"streaming asset from outside the content folder",
         rules(splash, R"("Splash.png": "../outside.png")"),
         [](const TempDir& d) { d.Write("outside.png", Png(2, 2)); },
         {"app.streamingAssets \"Splash.png\"",
          "file \"../outside.png\" is absolute or climbs out of its folder"}},
        {"streaming asset from an absolute path",
         rules(splash, R"("Splash.png": "/etc/hostname")"),
         {},
         {"app.streamingAssets \"Splash.png\"", "file \"/etc/hostname\" is absolute"}},
        {"streaming-assets path climbing out",
         rules(splash, R"("Pictures/../../Splash.png": "LocalRes/Splash.png")"),
         {},
         {"app.streamingAssets \"Pictures/../../Splash.png\"", "stay inside the streaming assets"}},
        {"absolute streaming-assets path",
         rules(splash, R"("/Splash.png": "LocalRes/Splash.png")"),
         {},
         {"app.streamingAssets \"/Splash.png\"", "stay inside the streaming assets"}},
        {"streaming-assets path of the package's own files",
         rules(splash, R"("Bundles/ui/atlas": "LocalRes/Splash.png")"),
         {},
         {"app.streamingAssets \"Bundles/ui/atlas\"", "taken by the package's own files"}},
        {"streaming-assets paths that clash",
         rules(splash, R"("Pictures": "LocalRes/Splash.png")"),
         {},
         {"app.streamingAssets \"Pictures/Logo.png\"", "clashes with \"Pictures\""}},
        {"missing streaming asset",
         rules(splash, R"("Splash.png": "LocalRes/Gone.png")"),
         {},
         {"app.streamingAssets \"Splash.png\"", "missing file \"LocalRes/Gone.png\""}},
        {"damaged streaming-asset picture",
         kRules,
         [](const TempDir& d) { d.Write("content/LocalRes/Splash.png", "junk"); },
         {"app.streamingAssets \"Splash.png\"", "LocalRes/Splash.png: not a PNG or JPEG image"}},
        {"misspelt streaming-assets key",
         rules("\"streamingAssets\"", "\"streamingAsset\""),
         {},
         {"\"app\"", "unknown key \"streamingAsset\""}},
        {"more parallel downloads than the download engine runs",
         rules(R"("firstScene": "Boot/Boot.scene",)",
               R"("firstScene": "Boot/Boot.scene", "parallelDownloads": 11,)"),
         {},
         {"\"app\"", "\"parallelDownloads\" must be an integer from 1 to 10"}},
        {"parallel downloads as text",
         rules(R"("firstScene": "Boot/Boot.scene",)",
               R"("firstScene": "Boot/Boot.scene", "parallelDownloads": "4",)"),
         {},
         {"\"app\"", "\"parallelDownloads\" must be an integer from 1 to 10"}},
    };
    // Every case starts from a fresh folder, so one case's damage can't hide or cause another's
    // error.
    for (const auto& c : cases) {
        TempDir d;
        MakeContent(d, c.rules);
        // Runs after MakeContent so that it can overwrite files of the good content. An empty
        // std::function tests as false and is skipped, since calling it would throw.
        if (c.change) c.change(d);
        const std::string out = d / "out";
        const PackRun r = Pack({"build", d / "content", out});
        EXPECT_EQ(r.status, 1) << c.what;
        // The path of build.json is expected even when a content file is at fault, as the error is
        // placed at the rule that names the file.
        EXPECT_NE(r.err.find(d / "content/build.json"), std::string::npos) << c.what << ": " << r.err;
        for (const auto& m : c.message)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.what;
        // A leftover temporary folder would sit beside the output with ".out" in its name, so the
        // folder that holds the output is searched, not the output itself.
        for (const auto& e : fs::directory_iterator(d.path()))
            EXPECT_EQ(e.path().filename().string().find(".out"), std::string::npos)
                << c.what << ": " << e.path();
    }
}

// A refused build must leave the earlier output as it was, while a good one replaces it and leaves
// no temporary folder behind.
TEST_F(ContentBuildTest, RefusedRebuildLeavesTheEarlierOutputUntouched) {
    MakeContent(dir);
    const std::string out = dir / "out";
    ASSERT_EQ(Pack({"build", content(), out}).status, 0);
    const auto before = ReadTree(out);
    dir.Write("content/Assets/ResSource/UI/Atlas.png", "damaged");
    EXPECT_EQ(Pack({"build", content(), out}).status, 1);
    EXPECT_EQ(ReadTree(out), before);
    // The atlas of the standard content is 8 pixels wide, so a 2 by 2 image changes the built
    // bytes and the comparison below can tell a real rebuild from a skipped one.
    dir.Write("content/Assets/ResSource/UI/Atlas.png", Png(2, 2));
    ASSERT_EQ(Pack({"build", content(), out}).status, 0);
    EXPECT_NE(ReadTree(out), before) << "a good rebuild replaces the output";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    // directory_iterator gives entries in no fixed order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"content", "out"}));
}

// Separates two kinds of failure: status 2 for a command line with missing arguments or an unknown
// option, status 1 for one that is well formed but whose values the build refuses.
TEST_F(ContentBuildTest, CommandLineMistakesAreUsageErrors) {
    MakeContent(dir);
    EXPECT_EQ(Pack({}).status, 2);
    EXPECT_EQ(Pack({"build", content()}).status, 2);
    EXPECT_EQ(Pack({"build", content(), dir / "out", "--fast"}).status, 2);
    const PackRun inside = Pack({"build", content(), dir / "content/out"});
    EXPECT_EQ(inside.status, 1);
    EXPECT_NE(inside.err.find("lies inside the content folder"), std::string::npos) << inside.err;
    // The platform becomes a folder name below Bundles, and "../x" would lead out of it.
    const PackRun platform = Pack({"build", content(), dir / "out", "--platform", "../x"});
    EXPECT_EQ(platform.status, 1);
    // Covers the calls above that name this folder: neither the unknown option nor the bad
    // platform may have created it.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
