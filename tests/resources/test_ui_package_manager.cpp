#include "resources/ui_package_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "resources/ui_asset_source.h"
#include "support/log_capture.h"
#include "ui/font_manager.h"
#include "ui/loader.h"
#include "ui/ui_root.h"

namespace {

using host::ExUIPackage;

constexpr const char* kPath = "Assets/ResSource/FGUI/Login/Login";

class MarkedLoader : public ui::Loader {};

class ExUIPackageTest : public ::testing::Test {
  protected:
    ExUIPackageTest() { Reset(); }
    ~ExUIPackageTest() override { Reset(); }

    static void Reset() {
        ui::Package::RemoveAllPackages();
        ui::ObjectFactory::SetLoaderCreator(nullptr);
        ui::FontManager::Clear();
        ui::FontManager::SetDefaultFont("");
        ExUIPackage::SetLoaderType(nullptr);
        ExUIPackage::ClearAllData();
        host::SetUiAssetSource(nullptr);
    }

    // Serves `files` by asset path and records what was asked for.
    void ServeFiles() {
        host::SetUiAssetSource([this](const std::string& path) -> ui::LoadedAsset {
            asked.push_back(path);
            auto it = files.find(path);
            if (it == files.end()) return {"", "not found"};
            return {it->second, ""};
        });
    }

    testing_support::LogCapture log;
    std::map<std::string, std::string> files{
        {std::string(kPath) + "_fui",
         R"({"name": "登录", "id": "login01", "components": [{"name": "Main"}]})"}};
    std::vector<std::string> asked;
};

TEST_F(ExUIPackageTest, InitUiToolkitSetsFontsModalColourAndLoaderType) {
    ui::FontManager::RegisterFont(std::make_shared<ui::Font>("Old"));
    ExUIPackage::SetLoaderType([] { return std::make_shared<MarkedLoader>(); });
    ExUIPackage::ClearAllData();  // start-up clears the records before it initialises: the type stays
    ExUIPackage::InitUiToolkit();

    EXPECT_FALSE(ui::FontManager::IsRegistered("Old"));
    EXPECT_EQ(ui::FontManager::defaultFont(), "MSYHBD");
    ASSERT_TRUE(ui::FontManager::IsRegistered("H LT 57 c"));
    EXPECT_EQ(ui::FontManager::GetFont("H LT 57 c"), ui::FontManager::GetFont("MSYHBD"));
    EXPECT_EQ(ui::UIRoot::Instance().modalLayerColor(), (engine::Color{0, 0, 0, 0.5f}));
    EXPECT_NE(dynamic_cast<MarkedLoader*>(ui::ObjectFactory::NewLoader().get()), nullptr);
}

TEST_F(ExUIPackageTest, AddsThroughTheSourceAndRemovesByName) {
    ServeFiles();
    auto package = ExUIPackage::AddPackage(kPath);
    ASSERT_TRUE(package);
    EXPECT_EQ(asked, std::vector<std::string>{std::string(kPath) + "_fui"});
    EXPECT_EQ(package->name(), "登录");
    EXPECT_EQ(ExUIPackage::loadersById().count("login01"), 1u);
    EXPECT_EQ(ExUIPackage::AddPackage(kPath), package);  // already added: the same package, nothing read
    EXPECT_EQ(asked.size(), 1u);

    EXPECT_FALSE(ExUIPackage::RemovePackage("login01"));  // by name only
    EXPECT_TRUE(ExUIPackage::RemovePackage("登录"));
    EXPECT_FALSE(ui::Package::GetByName("登录"));
    EXPECT_TRUE(ExUIPackage::loadersById().empty());
    EXPECT_FALSE(ExUIPackage::RemovePackage("登录"));

    ExUIPackage::AddPackage(kPath);
    ExUIPackage::ClearAllData();  // forgets the records; the toolkit keeps the package
    EXPECT_TRUE(ExUIPackage::loadersById().empty());
    EXPECT_TRUE(ui::Package::GetByName("登录"));
}

TEST_F(ExUIPackageTest, LoadsFailWithALoggedErrorWithoutASource) {
    EXPECT_FALSE(host::HasUiAssetSource());
    EXPECT_FALSE(ExUIPackage::AddPackage(kPath));
    EXPECT_TRUE(log.Has("no UI asset source is set to load " + std::string(kPath) + "_fui"));
    EXPECT_TRUE(ExUIPackage::loadersById().empty());

    host::SetUiAssetSource(
        [](const std::string&) -> ui::LoadedAsset { throw std::runtime_error("disk gone"); });
    const ui::LoadedAsset loaded = host::LoadUiAsset("Assets/x");  // a throwing source becomes an error
    EXPECT_EQ(loaded.error, "Assets/x: disk gone");
    EXPECT_TRUE(log.Has("Assets/x: disk gone"));
}

}  // namespace
