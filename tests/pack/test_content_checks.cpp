// Pack-time checks of what the game would refuse only at run time: each broken input is refused with the
// file named (and the line of a Lua error, the line and column of a JSON error), and nothing is written.
#include <gtest/gtest.h>

#include <functional>

#include "content_fixture.h"

namespace {

using namespace pack_test;
using testing_support::TempDir;

// A UI package description in the "data" bundle's folder; its texture "atlas0" is Pkg_atlas0.png beside it.
constexpr const char* kPackage = R"({"name": "Pkg", "id": "Pkg",
  "textures": [{"name": "atlas0", "file": "atlas0.png"}],
  "images": [{"name": "frame", "texture": "atlas0", "rect": [0, 0, 2, 2]}]})";
// A texture's file name is made of the package's name, an underscore and its "file" entry: Pkg and
// atlas0.png give Pkg_atlas0.png, looked up in the description's own folder.
constexpr const char* kPackagePath = "content/Assets/ResSource/Config/Pkg_fui";
constexpr const char* kTexturePath = "content/Assets/ResSource/Config/Pkg_atlas0.png";

// A fault to put into otherwise good content, and the pieces of text the error must contain. The
// change runs after MakeContent, so it may overwrite files.
struct Case {
    const char* what;
    std::function<void(const TempDir&)> change;
    std::vector<std::string> message;
};

// Counterpart to the refusals: a whole UI package with its texture and a first scene using the
// known component type "Main" have to build, which shows that the checks don't turn away valid
// input.
TEST(ContentChecks, AcceptTheContentTheyCheck) {
    TempDir d;
    MakeContent(d);
    d.Write(kPackagePath, kPackage);
    d.Write(kTexturePath, Png(4, 4));
    d.Write("content/Boot/Boot.scene",
            R"({"name": "Boot", "nodes": [{"name": "GameManager", "components": [{"type": "Main"}]}]})");
    const PackRun r = Pack({"build", d / "content", d / "out"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ContentChecks, RefuseBrokenInputNamingTheFile) {
    const Case cases[] = {
        {"Lua syntax error",
         [](const TempDir& d) {
             d.Write("content/Assets/LuaAssetBundle/Game/Main.lua.txt",
                     "Main = {}\nfunction Main.Go(\n  x = 1\n");
         },
         {"bundles[2] \"lua\"", "Assets/LuaAssetBundle/Game/Main.lua.txt:3:"}},
        {"UI package that does not parse",
         [](const TempDir& d) {
             d.Write(kPackagePath, R"({"name": "Pkg", "id": "Pkg", "textures": 3})");
             // The texture is present, so the description itself is the single fault.
             d.Write(kTexturePath, Png(4, 4));
         },
         {"bundles[4] \"data\"", "Assets/ResSource/Config/Pkg_fui"}},
        {"UI package naming a missing texture",
         [](const TempDir& d) { d.Write(kPackagePath, kPackage); },
         {"bundles[4] \"data\"", "Assets/ResSource/Config/Pkg_fui: the texture \"atlas0\" names",
          "\"Assets/ResSource/Config/Pkg_atlas0.png\", which no bundle holds"}},
        {"UI package with a JSON syntax error",
         [](const TempDir& d) { d.Write(kPackagePath, "{\"name\": \"Pkg\",\n \"id\": }"); },
         {"Assets/ResSource/Config/Pkg_fui:2:8: syntax error"}},
        {"JSON file with a syntax error",
         [](const TempDir& d) {
             // The single quote is the ninth character, after the seven of {"tip": and a space,
             // hence 1:9.
             d.Write("content/Assets/ResSource/Config/TipsConfig.json", "{\"tip\": 'x'}");
         },
         {"bundles[4] \"data\"", "Assets/ResSource/Config/TipsConfig.json:1:9: syntax error"}},
        {"unknown component type in the first scene",
         [](const TempDir& d) {
             // Type names are matched by case: "Startup" is known, "StartUp" isn't. The fault sits
             // on a child node, so the check has to go down the tree.
             d.Write("content/Boot/Boot.scene",
                     R"({"name": "Boot", "nodes": [{"name": "GM", "children": [{"name": "In",
                         "components": [{"type": "Startup"}, {"type": "StartUp"}]}]}]})");
         },
         {"\"app\": the first scene: Boot/Boot.scene: node \"In\": unknown component type \"StartUp\"",
          "(the host has BattleCameraManager, ", "Startup, UVChainLightning, Updater, clientZivuApp)"}},
        {"unknown component type in a bundled scene",
         [](const TempDir& d) {
             // A bundled scene gets the same component check as the first scene, but its error
             // names the bundle's rule instead of "app".
             d.Write(
                 "content/Assets/Scenes/Login.scene",
                 R"({"name": "Login", "nodes": [{"name": "Root", "components": [{"type": "Downloadview"}]}]})");
         },
         {"bundles[3] \"scenes\"", "Assets/Scenes/Login.scene: node \"Root\": unknown component type"}},
        {"unknown component type in a node template",
         [](const TempDir& d) {
             // A template is itself a node, with its components at the top level instead of inside
             // a "nodes" array as in a scene.
             d.Write("content/Assets/Prefabs/Enemy.prefab",
                     R"({"name": "Enemy", "components": [{"type": "Foe"}]})");
         },
         {"bundles[3] \"scenes\"",
          "Assets/Prefabs/Enemy.prefab: node \"Enemy\": unknown component type \"Foe\""}},
        {"game configuration with a syntax error",
         [](const TempDir& d) { d.Write("content/gameconfig.json", "{\"gameUrl\": \"x\",}"); },
         {"\"app\": the game configuration: gameconfig.json:1:17: syntax error"}},
    };
    for (const Case& c : cases) {
        TempDir d;
        MakeContent(d);
        c.change(d);
        const PackRun r = Pack({"build", d / "content", d / "out"});
        EXPECT_EQ(r.status, 1) << c.what;
        // The pieces are searched for one by one, so the text between them, such as the middle of
        // the host's type list, may change freely.
        for (const auto& m : c.message)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(d.path() / "out")) << c.what;
    }
}

}  // namespace
