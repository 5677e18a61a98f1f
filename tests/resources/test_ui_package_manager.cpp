// ExUIPackage over a catalogue and package descriptions served from memory through the UI asset source:
// the dependency closure and its counts, unloading at once or through the periodic check on the UI
// toolkit's timers (stepped under the manual clock), catalogue faults, and the scripts' global table.
#include "resources/ui_package_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "resources/lua_bindings.h"
#include "resources/ui_asset_source.h"
#include "support/log_capture.h"
#include "ui/font_manager.h"
#include "ui/loader.h"
#include "ui/timers.h"
#include "ui/ui_fixture.h"
#include "ui/ui_root.h"
#include "ui/ui_stage.h"

namespace {

using host::ExUIPackage;

// Asset path as callers give it, without the "_fui" ending that the source sees. The package
// served there has the name "登录" and the id "login01", neither equal to the path's "Login", so a
// test can tell which key a lookup uses.
constexpr const char* kPath = "Assets/ResSource/FGUI/Login/Login";
const std::string kCatalogue = "Assets/ResSource/FGUI/FguiPackageData.json";

// Adds nothing to its base: being a type of its own is enough for a dynamic_cast to show whose
// creator the object factory ran.
class MarkedLoader : public ui::Loader {};

// A catalogue entry as the file writes it: id = name = publishName.
struct Entry {
    std::string id;
    std::vector<std::string> relations;
};

// Builds the catalogue by pasting text, with no escaping, so ids must hold no quote or backslash.
// An entry {"A", {"B"}} yields one object with "A" in its three name fields, "relations": ["B"]
// and a zero count.
std::string CatalogueJson(const std::vector<Entry>& entries) {
    std::string json = R"({"target": [)";
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        json += std::string(i ? ", " : "") + R"({"pkgId": ")" + e.id + R"(", "pkgName": ")" + e.id +
                R"(", "publishName": ")" + e.id + R"(", "relations": [)";
        for (size_t r = 0; r < e.relations.size(); ++r)
            json += std::string(r ? ", " : "") + "\"" + e.relations[r] + "\"";
        json += R"(], "refCount": 0})";
    }
    return json + "]}";
}

std::string DescriptionPath(const std::string& id) {
    return "Assets/ResSource/FGUI/" + id + "/" + id + "_fui";
}

// ExUIPackage, the toolkit and the asset source keep class-wide state, so each test starts and
// ends with Reset. Tests then judge a call by the paths asked of the source, the counts in the
// catalogue's records and what the toolkit itself holds.
class ExUIPackageTest : public ::testing::Test {
  protected:
    ExUIPackageTest() {
        Reset();
        engine.CreateNode("UI")->AddComponent<ui::UIStage>();  // runs the toolkit's timers
    }
    // The served source captures this fixture, so it must be dropped here, while `files` and
    // `asked` still exist; the destructor's body runs before the members go.
    ~ExUIPackageTest() override { Reset(); }

    static void Reset() {
        ui_test::ResetToolkit();
        // Needed beside ClearAllData, which leaves the loader type as it was; without this a
        // test's creator would carry over into the next one.
        ExUIPackage::SetLoaderType(nullptr);
        ExUIPackage::ClearAllData();
        host::SetUiAssetSource(nullptr);
    }

    // Serves `files` by asset path and records what was asked for.
    void ServeFiles() {
        // Looks `files` up at the time of each request, so a test may add, change or erase entries
        // after this call. A missing path is still recorded in `asked`.
        host::SetUiAssetSource([this](const std::string& path) -> ui::LoadedAsset {
            asked.push_back(path);
            auto it = files.find(path);
            if (it == files.end()) return {"", "not found"};
            return {it->second, ""};
        });
    }

    // Serves a catalogue of `entries` and a description for each of them.
    void ServeCatalogue(const std::vector<Entry>& entries) {
        files[kCatalogue] = CatalogueJson(entries);
        for (const Entry& e : entries)
            files[DescriptionPath(e.id)] = R"({"name": ")" + e.id + R"(", "id": ")" + e.id + R"("})";
        ServeFiles();
    }

    // The descriptions read so far, by package id, in order.
    std::vector<std::string> DescriptionsRead() const {
        std::vector<std::string> ids;
        // The catalogue's path ends in ".json" and is skipped. The length leaves out the slash and
        // the four characters of "_fui": for "A/A_fui", size 7 less slash position 1 less 5 is 1,
        // giving "A".
        for (const std::string& path : asked)
            if (path.ends_with("_fui"))
                ids.push_back(path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 5));
        return ids;
    }

    // Gives -1 for an id without a catalogue record, to tell it from a known package whose count
    // is 0.
    static int RefCount(const std::string& id) {
        const host::ExPackageDataItem* data = ExUIPackage::GetData(id);
        return data ? data->refCount : -1;
    }
    static std::vector<int> RefCounts(const std::vector<std::string>& ids) {
        std::vector<int> counts;
        for (const auto& id : ids) counts.push_back(RefCount(id));
        return counts;
    }
    // Asks the toolkit, not ExUIPackage's own list: the two differ after ClearAllData, which
    // empties the list and leaves the packages added.
    static bool InToolkit(const std::string& id) { return ui::Package::GetById(id) != nullptr; }

    // Advances in half-second steps, so StepSeconds(4.5) makes nine; the small slack guards
    // against an extra step from rounding. A length that is no multiple of 0.5 is rounded up.
    void StepSeconds(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.5) engine.Step(0.5);
    }

    testing_support::LogCapture log;
    engine::Engine engine;
    std::map<std::string, std::string> files{
        {std::string(kPath) + "_fui",
         R"({"name": "登录", "id": "login01", "components": [{"name": "Main"}]})"}};
    std::vector<std::string> asked;
};

using Ids = std::vector<std::string>;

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
    EXPECT_TRUE(ExUIPackage::loadersById().empty());     // start-up's packages count no references
    EXPECT_EQ(ExUIPackage::AddPackage(kPath), package);  // already added: the same package, nothing read
    EXPECT_EQ(asked.size(), 1u);

    EXPECT_FALSE(ExUIPackage::RemovePackage("login01"));  // by name only
    EXPECT_TRUE(ExUIPackage::RemovePackage("登录"));
    EXPECT_FALSE(ui::Package::GetByName("登录"));
    EXPECT_FALSE(ExUIPackage::RemovePackage("登录"));

    ExUIPackage::AddPackage(kPath);
    ExUIPackage::ClearAllData();  // forgets the records; the toolkit keeps the package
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

TEST_F(ExUIPackageTest, LoadAddsThePackageThenItsDependenciesOnceAndCountsEach) {
    ServeCatalogue({{"A", {"B", "C"}}, {"B", {"C"}}, {"C", {}}});
    ExUIPackage::LoadPackage("A");
    EXPECT_EQ(DescriptionsRead(), (Ids{"A", "B", "C"}));
    EXPECT_EQ(ExUIPackage::loadersById(), (Ids{"A", "B", "C"}));
    EXPECT_EQ(RefCounts({"A", "B", "C"}), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ui::FontManager::defaultFont(), "MSYHBD");  // the first read initialised the toolkit

    // C is reachable from A both directly and through B, yet one load adds 1 to it, not 2: the
    // closure holds each id once.
    ExUIPackage::LoadPackage("A");
    EXPECT_EQ(RefCounts({"A", "B", "C"}), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(asked.size(), 4u);  // the catalogue and three descriptions, each read once

    ExUIPackage::LoadPackage("Nobody");  // unknown names are ignored
    EXPECT_EQ(log.Errors(), 0);
}

// In the diamond, A is followed by B, then B's own D, and only then C, whose D is already listed:
// A, B, D, C. Ids missing from the catalogue are passed over, and a cycle ends because a listed id
// is not taken again.
TEST_F(ExUIPackageTest, ClosureListsThePackageFirstThenDependenciesDepthFirstEachOnce) {
    const struct {
        const char* name;
        std::vector<Entry> catalogue;
        Ids loaded;
    } cases[] = {
        {"cycle", {{"A", {"B"}}, {"B", {"A"}}}, {"A", "B"}},
        {"itself", {{"A", {"A"}}}, {"A"}},
        {"diamond", {{"A", {"B", "C"}}, {"B", {"D"}}, {"C", {"D"}}, {"D", {}}}, {"A", "B", "D", "C"}},
        {"unknown id", {{"A", {"Gone", "B"}}, {"B", {}}}, {"A", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves all rounds, so the class-wide state and the fixture's own records are
        // cleared by hand; otherwise packages and requests of the round before would show up in
        // this one.
        Reset();
        files.clear();
        asked.clear();
        ServeCatalogue(c.catalogue);
        ExUIPackage::LoadPackage("A");
        EXPECT_EQ(ExUIPackage::loadersById(), c.loaded);
        EXPECT_EQ(DescriptionsRead(), c.loaded);
        for (const auto& id : c.loaded) EXPECT_EQ(RefCount(id), 1) << id;
    }
}

TEST_F(ExUIPackageTest, UnloadLeavesUnreferencedPackagesToTheFiveSecondCheck) {
    ServeCatalogue({{"A", {"B", "C"}}, {"B", {"C"}}, {"C", {}}});
    ExUIPackage::LoadPackage("A");
    ExUIPackage::LoadPackage("B");
    ExUIPackage::UnloadPackage("A", false);
    // Loading A gave 1, 1, 1 and loading B raised B and C to 2; unloading A takes 1 from each of
    // its closure. Only A is left at 0, so only A may go.
    EXPECT_EQ(RefCounts({"A", "B", "C"}), (std::vector<int>{0, 1, 1}));
    EXPECT_TRUE(ExUIPackage::isCheckingUnused());

    StepSeconds(4.5);
    EXPECT_TRUE(InToolkit("A"));
    StepSeconds(0.5);
    EXPECT_FALSE(InToolkit("A"));
    EXPECT_TRUE(InToolkit("B") && InToolkit("C"));
    EXPECT_EQ(ExUIPackage::loadersById(), (Ids{"B", "C"}));
    EXPECT_TRUE(ExUIPackage::isCheckingUnused());  // ends on a later tick that finds nothing
    StepSeconds(5);
    EXPECT_FALSE(ExUIPackage::isCheckingUnused());
    EXPECT_TRUE(InToolkit("B") && InToolkit("C"));

    ExUIPackage::LoadPackage("A");  // read anew once removed
    EXPECT_EQ(DescriptionsRead(), (Ids{"A", "B", "C", "A"}));
    EXPECT_EQ(RefCounts({"A", "B", "C"}), (std::vector<int>{1, 2, 2}));
}

TEST_F(ExUIPackageTest, ALoadBeforeTheCheckKeepsAnUnreferencedPackageWithoutReadingIt) {
    ServeCatalogue({{"A", {}}});
    ExUIPackage::LoadPackage("A");
    ExUIPackage::UnloadPackage("A", false);
    ExUIPackage::UnloadPackage("A", false);  // the count never goes below 0
    EXPECT_EQ(RefCount("A"), 0);
    // A count that had sunk to -1 would end at 0 here, and the check would then remove a package
    // in use.
    ExUIPackage::LoadPackage("A");
    EXPECT_EQ(RefCount("A"), 1);
    EXPECT_EQ(DescriptionsRead(), (Ids{"A"}));
    StepSeconds(10);
    EXPECT_TRUE(InToolkit("A"));
    EXPECT_FALSE(ExUIPackage::isCheckingUnused());
}

TEST_F(ExUIPackageTest, ImmediateUnloadRemovesTheWholeClosureWhateverTheCounts) {
    ServeCatalogue({{"A", {"B", "C"}}, {"B", {"C"}}, {"C", {}}});
    ExUIPackage::LoadPackage("A");
    ExUIPackage::LoadPackage("B");
    ExUIPackage::UnloadPackage("A", true);
    EXPECT_FALSE(InToolkit("A") || InToolkit("B") || InToolkit("C"));
    EXPECT_TRUE(ExUIPackage::loadersById().empty());
    // The counts live in the catalogue records, which outlast the packages: A went from 1 to 0, B
    // and C from 2 to 1, although all three are gone from the toolkit.
    EXPECT_EQ(RefCounts({"A", "B", "C"}), (std::vector<int>{0, 1, 1}));
    EXPECT_FALSE(ExUIPackage::isCheckingUnused());

    ExUIPackage::UnloadPackage("B", false);  // nothing of it is added any more: no count changes
    EXPECT_EQ(RefCounts({"B", "C"}), (std::vector<int>{1, 1}));
}

TEST_F(ExUIPackageTest, MissingCatalogueIsLoggedAndReadAgainByTheNextCall) {
    ServeFiles();
    ExUIPackage::LoadPackage("A");
    ExUIPackage::UnloadPackage("A", false);
    // One message from the load and one from the unload: a failed read is not remembered, so each
    // call tries again.
    EXPECT_EQ(log.Count("FguiPackageData == null"), 2);
    EXPECT_TRUE(ExUIPackage::loadersById().empty());
    EXPECT_FALSE(ExUIPackage::isCheckingUnused());

    ServeCatalogue({{"A", {}}});
    ExUIPackage::LoadPackage("A");
    EXPECT_TRUE(InToolkit("A"));
    EXPECT_EQ(log.Count("FguiPackageData == null"), 2);
}

TEST_F(ExUIPackageTest, CatalogueFaultsStopTheReadingAndKeepTheEntriesBefore) {
    files[kCatalogue] = R"({"target": [
        {"pkgId": "A", "pkgName": "A", "publishName": "A"},
        {"pkgId": "A2", "pkgName": "A", "publishName": "A2"},
        {"pkgId": "C", "pkgName": "C", "publishName": "C"}]})";
    ServeFiles();
    // Reading goes in file order. The second entry has a new pkgId but repeats the pkgName "A",
    // which ends the reading there, so the well-formed entry C after it is not reached.
    ExUIPackage::LazyInitData();
    EXPECT_TRUE(log.Has("FguiPackageData: package A (A2) is listed twice"));
    EXPECT_NE(ExUIPackage::GetData("A"), nullptr);
    EXPECT_EQ(ExUIPackage::GetData("A")->relations, Ids{});  // absent members keep their defaults
    EXPECT_EQ(ExUIPackage::GetData("A2"), nullptr);
    EXPECT_EQ(ExUIPackage::GetData("C"), nullptr);

    // The faults are text that does not parse, a target that is no array, an id that is no string
    // and a negative count. The last has a valid id, so finding no record for "7" shows that a
    // rejected entry is not kept.
    for (const char* bad : {"not json", R"({"target": 3})", R"({"target": [{"pkgId": 7}]})",
                            R"({"target": [{"pkgId": "7", "refCount": -1}]})"}) {
        SCOPED_TRACE(bad);
        ExUIPackage::ClearAllData();
        log.Clear();
        files[kCatalogue] = bad;
        ExUIPackage::LazyInitData();
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_EQ(ExUIPackage::GetData("7"), nullptr);
    }
}

TEST_F(ExUIPackageTest, APackageWhoseDescriptionFailsIsNotRecordedAndLoadsLater) {
    ServeCatalogue({{"A", {"B"}}, {"B", {}}});
    files.erase(DescriptionPath("B"));
    ExUIPackage::LoadPackage("A");
    EXPECT_EQ(ExUIPackage::loadersById(), Ids{"A"});
    EXPECT_EQ(RefCount("B"), 0);

    files[DescriptionPath("B")] = R"({"name": "B", "id": "B"})";
    // A was already added, so it is just counted again, to 2. B is now read with success for the
    // first time and starts at 1, the failed attempt having counted nothing.
    ExUIPackage::LoadPackage("A");
    EXPECT_EQ(ExUIPackage::loadersById(), (Ids{"A", "B"}));
    EXPECT_EQ(RefCounts({"A", "B"}), (std::vector<int>{2, 1}));
}

TEST_F(ExUIPackageTest, ClearAllDataStopsTheCheckAndForgetsTheCatalogue) {
    ServeCatalogue({{"A", {}}});
    ExUIPackage::LoadPackage("A");
    ExUIPackage::UnloadPackage("A", false);
    ExUIPackage::ClearAllData();
    EXPECT_FALSE(ExUIPackage::isCheckingUnused());
    EXPECT_EQ(ExUIPackage::GetData("A"), nullptr);
    StepSeconds(5);
    EXPECT_TRUE(InToolkit("A"));  // stays in the toolkit

    ExUIPackage::LoadPackage("A");  // the catalogue is read again; the toolkit has the package already
    EXPECT_EQ(RefCount("A"), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), kCatalogue), 2);
}

TEST_F(ExUIPackageTest, ExtensionUrlAndTheLogOfReferencedPackages) {
    EXPECT_EQ(ExUIPackage::CreateExtensionUrl("Main", "Btn"), "ui://Main/Btn");

    ServeCatalogue({{"A", {"B"}}, {"B", {}}, {"C", {}}});
    ExUIPackage::LoadPackage("A");
    // Brings B to 2, once as A's dependency and once by itself. C is in the catalogue but not
    // loaded here, so its count stays 0 and it is not logged.
    ExUIPackage::LoadPackage("B");
    ExUIPackage::LogLoadedPackage();
    EXPECT_TRUE(log.Has("包 A 正在被引用。个数 1"));
    EXPECT_TRUE(log.Has("包 B 正在被引用。个数 2"));
    EXPECT_FALSE(log.Has("包 C"));
}

TEST_F(ExUIPackageTest, ScriptsReachTheClassWideOperationsThroughAGlobalTable) {
    ServeCatalogue({{"A", {"B"}}, {"B", {}}});
    lua::State state;
    ResManager::RegisterResourceBindings(state);
    ASSERT_TRUE(state.DoString(R"(
        ExUIPackage.LoadPackage("A")
        url = ExUIPackage.CreateExtensionUrl("A", "Btn")
    )"));
    EXPECT_EQ(ExUIPackage::loadersById(), (Ids{"A", "B"}));
    EXPECT_EQ(lua_test::Eval(state, "url")->string(), std::optional<std::string>("ui://A/Btn"));

    ASSERT_TRUE(state.DoString(R"(ExUIPackage.UnloadPackage("A"))"));  // not at once: the check removes it
    EXPECT_TRUE(ExUIPackage::isCheckingUnused());
    // B has no dependencies, so its immediate unload removes B alone. A also stands at 0 after the
    // unload above, but stays listed because the check that would remove it was stopped first.
    ASSERT_TRUE(state.DoString(R"(ExUIPackage.StopCheckUnused() ExUIPackage.UnloadPackage("B", true))"));
    EXPECT_FALSE(ExUIPackage::isCheckingUnused());
    EXPECT_EQ(ExUIPackage::loadersById(), Ids{"A"});
}

}  // namespace
