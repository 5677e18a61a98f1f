/*
 * Checks that building bundles on several threads gives the same result as building on one.
 * BuildWith runs the chain both tests share: read the rules, list the content, assign files to
 * bundles, build, and read the output back. One test compares two such results file by file and
 * record by record; the other breaks files of two bundles and looks at which error comes out.
 */
#include <gtest/gtest.h>

#include "build_rules.h"
#include "bundle_build.h"
#include "content_fixture.h"
#include "content_scan.h"

namespace {
using namespace pack_test;
using testing_support::TempDir;

struct Built {
    bool ok = false;
    std::string error;
    std::map<std::string, std::string> files;
    std::vector<pack::BuiltBundle> bundles;
};

Built BuildWith(const TempDir& dir, unsigned threads, const std::string& out) {
    Built b;
    pack::BuildRules rules;
    std::vector<std::string> files;
    pack::Assignment assignment;
    const std::string content = dir / "content";
    // Each step fills what the next one needs, so the chain stops at the first failure and returns
    // that step's error with ok still false.
    if (!pack::ReadBuildRules(content, rules, b.error) || !pack::ListContent(content, files, b.error) ||
        !pack::AssignFiles(rules, files, assignment, b.error))
        return b;
    b.ok = pack::BuildBundles(rules, content, assignment, dir / out, b.bundles, b.error, {}, threads);
    if (b.ok) b.files = ReadTree(dir / out);
    return b;
}

// Bundles built on one thread and on many are the same files, with the same sizes and CRCs recorded.
TEST(BundleBuild, ManyThreadsWriteTheBytesOfOne) {
    TempDir dir;
    MakeContent(dir);
    const Built one = BuildWith(dir, 1, "one");
    const Built many = BuildWith(dir, 8, "many");
    ASSERT_TRUE(one.ok) << one.error;
    ASSERT_TRUE(many.ok) << many.error;
    EXPECT_EQ(one.files, many.files);
    // The loop indexes both lists by i, so unequal lengths must stop the test here.
    ASSERT_EQ(one.bundles.size(), many.bundles.size());
    for (size_t i = 0; i < one.bundles.size(); ++i) {
        EXPECT_EQ(one.bundles[i].crc, many.bundles[i].crc) << i;
        EXPECT_EQ(one.bundles[i].size, many.bundles[i].size) << i;
        EXPECT_EQ(one.bundles[i].deps, many.bundles[i].deps) << i;
    }
}

// With two broken rules the first in the rules' order is reported, whatever the threads finish first.
TEST(BundleBuild, ReportsTheFirstBrokenRuleWhateverTheThreads) {
    TempDir dir;
    MakeContent(dir);
    // This prefab belongs to "scenes", which stands before "data" in the rules, so its error has
    // to win.
    dir.Write("content/Assets/Prefabs/Enemy.prefab", "{ not json");
    dir.Write("content/Assets/ResSource/Config/Hero.asset", "[broken");
    for (unsigned threads : {1u, 2u, 8u}) {
        const Built b = BuildWith(dir, threads, "out" + std::to_string(threads));
        EXPECT_FALSE(b.ok);
        EXPECT_NE(b.error.find("\"scenes\""), std::string::npos) << threads << ": " << b.error;
    }
}

}  // namespace
