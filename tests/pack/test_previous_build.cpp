// `build --previous DIR`: a warning per bundle whose content changed while its size stayed the same.
#include <gtest/gtest.h>

#include "content_fixture.h"

namespace {

using namespace pack_test;

// Builds the same content several times into sibling folders and counts the warnings that
// comparing a build with an earlier one gives. Count resumes one character after each match, so
// overlapping matches count too.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(PreviousBuild, WarnsPerBundleThatChangedButKeptItsSize) {
    testing_support::TempDir d;
    MakeContent(d);
    ASSERT_EQ(Pack({"build", d / "content", d / "v1"}).status, 0);
    d.Write("content/Assets/LuaAssetBundle/Game/Main.lua.txt", "Mian = {}\n");                // same size
    d.Write("content/Assets/ResSource/Config/TipsConfig.json", R"({"tip": "hello again"})");  // grows
    const PackRun r = Pack({"build", d / "content", d / "v2", "--previous", d / "v1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Two files were edited, but the config grew, so the lua bundle alone earns a warning.
    EXPECT_EQ(Count(r.err, "warning:"), 1u) << r.err;
    EXPECT_NE(r.err.find("warning: bundle \"lua\" changed but kept its size"), std::string::npos) << r.err;

    // v3 is built from the content v2 was built from, so any text here would mean that an
    // unchanged bundle was taken for a changed one.
    const PackRun same = Pack({"build", d / "content", d / "v3", "--previous", d / "v2"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "") << "nothing changed";
}

TEST(PreviousBuild, RefusesAPreviousFolderWithoutTheManifest) {
    testing_support::TempDir d;
    MakeContent(d);
    const PackRun r = Pack({"build", d / "content", d / "out", "--previous", d / "nothing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--previous: no manifest " + d / "nothing/Bundles/Android/game"), std::string::npos)
        << r.err;
    // The refusal leaves no half-made output folder behind.
    EXPECT_FALSE(std::filesystem::exists(d.path() / "out"));
    // An option without its value is a command line error, status 2, unlike the failed build's 1.
    EXPECT_EQ(Pack({"build", d / "content", d / "out", "--previous"}).status, 2);
}

}  // namespace
