// The path helpers of the skill editing tools and the check of a timeline's asset paths.
#include "battle/skill_edit_helper.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using host::SkillEditHelper;

// Each row is checked in both directions. The empty short path is not special: it gives the bare
// folder and ending, and shortening that gives the empty path back.
TEST(SkillEditHelper, CompletesAndShortensAssetPaths) {
    struct Case {
        const char* shortPath;
        const char* full;
    };
    const Case roundTrips[] = {
        {"Hero/1001", "Assets/ResSource/Hero/1001.prefab"},
        {"Effect/Hit/Spark", "Assets/ResSource/Effect/Hit/Spark.prefab"},
        {"", "Assets/ResSource/.prefab"},
    };
    for (const Case& c : roundTrips) {
        EXPECT_EQ(SkillEditHelper::ParamToAssetPath(c.shortPath), c.full);
        EXPECT_EQ(SkillEditHelper::ParamToResourcePath(c.full), c.shortPath);
    }
    EXPECT_EQ(SkillEditHelper::ParamToAssetPath("Assets/ResSource/Hero/1001.prefab"),
              "Assets/ResSource/Hero/1001.prefab");
    // The folder and the ending are recognised inside the path as well, not just at its start and
    // end, so this one is taken as complete and nothing is added to it.
    EXPECT_EQ(SkillEditHelper::ParamToAssetPath("Pack/Assets/ResSource/a.prefab.bytes"),
              "Pack/Assets/ResSource/a.prefab.bytes");
}

// Runs of any length shrink to one slash, and backslashes count as slashes. The mixed row needs
// them converted before the runs are merged: "/\" would otherwise turn into a new double slash.
TEST(SkillEditHelper, NormalizePathFormatLeavesNoDoubleSlash) {
    struct Case {
        const char* path;
        const char* normal;
    };
    const Case cases[] = {
        {"Assets//ResSource/Hero", "Assets/ResSource/Hero"},
        {"Assets///ResSource////Hero", "Assets/ResSource/Hero"},
        {"Assets\\ResSource\\Hero", "Assets/ResSource/Hero"},
        {"Assets\\\\ResSource/\\Hero", "Assets/ResSource/Hero"},
        {"Assets/ResSource/Hero", "Assets/ResSource/Hero"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SkillEditHelper::NormalizePathFormat(c.path), c.normal) << c.path;
}

// Short paths are completed before the lookup and full ones are used as they are. The missing ones
// come back completed, in the order of the event lists: damage, projectile, effect.
TEST(SkillEditHelper, CheckResPathLogsEachMissingAssetOfTheTimeline) {
    testing_support::TempDir d;
    d.Write("Assets/ResSource/Effect/Hit.prefab", "{}");
    d.Write("Assets/ResSource/Effect/Ball.prefab", "{}");
    VODAdiv::SO_SkillInfo skill;
    skill._damageEvents.resize(2);
    skill._damageEvents[0]._hitEffectPath = "Effect/Hit";
    skill._damageEvents[1]._hitEffectPath = "";  // skipped
    skill._projectileEvents.resize(1);
    skill._projectileEvents[0]._projectilePath = "Assets/ResSource/Effect/Ball.prefab";
    skill._projectileEvents[0]._boomEffectPath = "Effect/Boom";
    skill._effectEvents.resize(1);
    skill._effectEvents[0]._effectPath = "Effect/Cast";
    testing_support::LogCapture log;
    const auto missing = SkillEditHelper::CheckResPath(skill, d.str());
    EXPECT_EQ(missing, (std::vector<std::string>{"Assets/ResSource/Effect/Boom.prefab",
                                                 "Assets/ResSource/Effect/Cast.prefab"}));
    EXPECT_EQ(log.Count("查不到 资源文件，fileName = Assets/ResSource/Effect/Boom.prefab"), 1);
    EXPECT_EQ(log.Count("查不到 资源文件，fileName = Assets/ResSource/Effect/Cast.prefab"), 1);
    // The common start of the message is counted as well, so a line for the empty path or for a
    // file that exists would push the count above 2.
    EXPECT_EQ(log.Count("查不到"), 2);
    EXPECT_EQ(skill._projectileEvents[0]._boomEffectPath, "Effect/Boom") << "the records stay as they are";
    // A path that is found comes back in the form it was given, here still the short one.
    EXPECT_EQ(SkillEditHelper::FindResPath("Effect/Hit", d.str()), "Effect/Hit");
}

}  // namespace
