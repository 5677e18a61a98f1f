#include "luahost/lua_loader.h"

#include <gtest/gtest.h>

#include "assets/asset.h"
#include "assets/obb_reader.h"
#include "luahost_fixture.h"
#include "support/zip_file.h"

namespace {

using host::LuaLoader;
using luahost_test::BindingScript;
using luahost_test::GameScript;

class LuaLoaderTest : public luahost_test::LuaHostTest {};

TEST_F(LuaLoaderTest, NamesReachTheBindingFolderFirstThenTheGameFolder) {
    auto manifest = assets_test::ActivateBundles(
        {{"lua",
          {GameScript("Main.lua.txt", "main"), GameScript("Shared.lua.txt", "game"),
           BindingScript("Shared.lua.txt", "binding"), GameScript("Broken.lua.txt", "game broken")}}});
    // Listed in the binding folder, but its bundle does not hold it: the load fails.
    const std::string broken = LuaLoader::BindingScriptFolder() + "Broken.lua.txt";
    manifest->AddAsset(broken);
    manifest->GetAsset(broken)->bundle = 0;

    LuaLoader loader;
    EXPECT_EQ(loader.ReadFile("Main"), "main");
    EXPECT_EQ(loader.ReadFile("Main.lua.txt"), "main");
    ASSERT_EQ(loader.assets().size(), 2u);
    EXPECT_EQ(loader.assets()[0], loader.assets()[1]);
    EXPECT_EQ(loader.assets()[0]->pathOrURL, "Assets/Code/LuaFramework/Lua/Main.lua.txt");
    EXPECT_EQ(loader.assets()[0]->referenceCount(), 2);  // one per read

    EXPECT_EQ(loader.ReadFile("Shared"), "binding");
    EXPECT_EQ(loader.ReadFile("Broken"), "game broken");
    EXPECT_EQ(loader.assets().size(), 4u);  // the failed load is not kept
    log.Clear();
    EXPECT_EQ(loader.ReadFile("Nowhere"), std::nullopt);
    EXPECT_EQ(log.Errors(), 0);  // an unlisted script is no asset error

    const auto main = loader.assets()[0];
    loader.Clear();
    EXPECT_TRUE(loader.assets().empty());
    EXPECT_EQ(main->referenceCount(), 0);
}

TEST_F(LuaLoaderTest, FileSystemNamesResolveThroughTheSearchPathsInOrder) {
    const std::string first = app.dir.Write("first/x.lua", "first x");
    app.dir.Write("second/x.lua", "second x");
    app.dir.Write("second/y.lua", "second y");
    app.dir.Write("second/sub/z.lua", "second z");
    LuaLoader loader;
    loader.AddSearchPath(app.dir / "first");
    loader.AddSearchPath(app.dir / "second/");
    EXPECT_EQ(loader.searchPaths().back(), app.dir / "second/?");

    EXPECT_EQ(loader.ReadFile("x#A"), "first x");
    EXPECT_EQ(loader.ReadFile("x.lua#A"), "first x");
    EXPECT_EQ(loader.ReadFile("y#A"), "second y");
    EXPECT_EQ(loader.ReadFile("sub/z.lua"), "second z");  // a source path, as the reload helper runs it
    EXPECT_EQ(loader.ReadFile("missing#A"), std::nullopt);
    EXPECT_EQ(loader.FindFile("x"), first);
    EXPECT_EQ(loader.FindFile("missing"), "");
    EXPECT_TRUE(loader.assets().empty());
}

// A search path inside the expansion file (an archive beside the package, where the platform reports none)
// finds and reads its entries; folders on disk come first as usual.
TEST_F(LuaLoaderTest, SearchPathsInsideTheExpansionFileReadItsEntries) {
    const std::string obb = app.dir / "main.obb";
    testing_support::MakeZip(
        obb, {{"lua/Hello.lua", "return 'from the expansion file'"}, {"lua/sub/Deep.lua", "deep"}});
    app.dir.Write("disk/Hello.lua", "from disk");
    LuaLoader loader;
    loader.AddSearchPath(obb + "/lua");
    EXPECT_EQ(loader.ReadFile("Hello#A"), "return 'from the expansion file'");
    EXPECT_EQ(loader.ReadFile("sub/Deep.lua"), "deep");
    EXPECT_EQ(loader.FindFile("Missing"), "");

    LuaLoader diskFirst;
    diskFirst.AddSearchPath(app.dir / "disk");
    diskFirst.AddSearchPath(obb + "/lua");
    EXPECT_EQ(diskFirst.ReadFile("Hello#A"), "from disk");
    LuaFramework::ObbReader::DestroyInstance();
}

}  // namespace
