/*
 * Tests how a loader turns an address into a texture or a component, and how it gives the old
 * content back when the address changes or the loader goes away. TableLoader supplies the external
 * half: LoadExternal takes a use of a shared texture and FreeExternal returns it. LoaderTest fills
 * the table and the packages, and the tests follow refCount and the free counter.
 */
#include "ui/loader.h"

#include <gtest/gtest.h>

#include "sample_packages.h"
#include "ui/ui_component.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// A loader type like the host's: "tex://name" shows a texture from a shared table and counts its uses.
class TableLoader : public ui::Loader {
  public:
    // Static, because the tests never construct the loader with arguments: the factory makes it.
    // The fixture therefore refills the table and resets the counter for each test.
    static inline std::map<std::string, std::shared_ptr<ui::UITexture>> table;
    static inline int frees = 0;

  protected:
    void LoadExternal() override {
        auto it = url().starts_with("tex://") ? table.find(url().substr(6)) : table.end();
        if (it == table.end()) {
            OnExternalLoadFailed();
            return;
        }
        // This use is paired with the Release in FreeExternal; without it the count would be wrong
        // after the first change of address.
        it->second->AddRef();
        OnExternalLoadSuccess(it->second);
    }
    void FreeExternal(ui::UITexture& texture) override {
        ++frees;
        texture.Release();
    }
};

class LoaderTest : public UITest {
  protected:
    LoaderTest() {
        AddSampleAssets(assets);
        ui::Package::AddPackage(kResPath, assets.Function());
        ui::Package::AddPackage(kUpdatePath, assets.Function());
        icon = std::make_shared<ui::UITexture>(
            std::make_shared<engine::Texture>("icon", engine::Image{1, 1, std::vector<uint8_t>(4, 255)}));
        // The count falls to zero between loads while the table still offers the texture, so it is
        // set to be kept at zero.
        icon->SetZeroPolicy(ui::UITexture::ZeroPolicy::Keep);
        TableLoader::table = {{"icon", icon}};
        TableLoader::frees = 0;
    }
    ~LoaderTest() override { TableLoader::table.clear(); }

    MemoryAssets assets;
    std::shared_ptr<ui::UITexture> icon;
};

TEST_F(LoaderTest, RegisteredLoaderTypeDecidesExternalAddresses) {
    // The creator must be registered before the package object is built, since that is when its
    // loaders are made.
    ui::ObjectFactory::SetLoaderCreator([] { return std::make_shared<TableLoader>(); });
    auto main = ui::Package::CreateObject("Update", "Main");
    auto* loader = dynamic_cast<TableLoader*>(main->GetChild("logo"));
    ASSERT_TRUE(loader);  // loaders of packages are made as the registered type

    loader->SetUrl("tex://icon");
    EXPECT_EQ(loader->texture(), icon);
    EXPECT_EQ(icon->refCount(), 1);
    loader->SetUrl("tex://icon");  // same address: nothing happens
    EXPECT_EQ(icon->refCount(), 1);
    loader->SetUrl("tex://missing");
    // Leaving "icon" frees it even though the new address fails, so the loader ends up with no
    // texture.
    EXPECT_EQ(TableLoader::frees, 1);
    EXPECT_EQ(icon->refCount(), 0);
    EXPECT_TRUE(loader->loadFailed());
    EXPECT_FALSE(loader->texture());

    loader->SetUrl("tex://icon");
    main->Dispose();  // disposing the tree frees what its loaders show
    EXPECT_EQ(TableLoader::frees, 2);
    EXPECT_EQ(icon->refCount(), 0);
}

TEST_F(LoaderTest, DroppedTreeStillFreesItsLoaders) {
    ui::ObjectFactory::SetLoaderCreator([] { return std::make_shared<TableLoader>(); });
    auto main = ui::Package::CreateObject("Update", "Main");
    dynamic_cast<TableLoader*>(main->GetChild("logo"))->SetUrl("tex://icon");
    // No Dispose here: dropping the last reference to the tree has to free the texture too.
    main.reset();
    EXPECT_EQ(TableLoader::frees, 1);
    EXPECT_EQ(icon->refCount(), 0);
}

TEST_F(LoaderTest, PlainLoaderShowsPackageItems) {
    auto loader = ui::ObjectFactory::NewLoader();
    loader->SetUrl("ui://Res/bg");
    ASSERT_TRUE(loader->texture());
    EXPECT_EQ(loader->texture()->refCount(), 1);
    // Holding the pointer keeps the texture readable after the loader lets go. It does not add to
    // refCount, which counts uses through AddRef and Release.
    auto bg = loader->texture();

    loader->SetUrl("ui://Update/Btn");  // a component becomes the loader's content
    EXPECT_EQ(bg->refCount(), 0);
    ASSERT_TRUE(loader->component());
    EXPECT_EQ(loader->component()->width(), 200);

    loader->SetUrl("ui://Update/None");
    EXPECT_TRUE(loader->loadFailed());
    EXPECT_FALSE(loader->component());
    EXPECT_TRUE(log.Has("nothing at ui://Update/None"));

    loader->SetUrl("http://example.invalid/a.png");  // the plain loader knows no external address
    EXPECT_TRUE(loader->loadFailed());
}

}  // namespace
}  // namespace ui_test
