// `gamehost-pack check-skills CONTENT`: the skill timelines of a content folder against its files.
#include <gtest/gtest.h>

#include "pack/content_fixture.h"

namespace {

using pack_test::Pack;
using testing_support::TempDir;

// A timeline with four asset paths in three event lists. Three use the short form, which the check
// completes to Assets/ResSource/….prefab, and the last is a full path that must be taken as it is.
constexpr const char* kTimeline = R"({"class": "SO_SkillInfo", "_skillid": 1001,
  "_damageEvents": [{"_hitEffectPath": "Effect/Hit"}],
  "_projectileEvents": [{"_projectilePath": "Effect/Ball", "_boomEffectPath": "Effect/Boom"}],
  "_effectEvents": [{"_effectPath": "Assets/ResSource/Effect/Cast.prefab"}]})";

// Writes a file for each path named in kTimeline, so a test can remove one and know exactly what
// must be reported.
void WriteEffects(const TempDir& d) {
    for (const char* name : {"Hit", "Ball", "Boom", "Cast"})
        d.Write(std::string("content/Assets/ResSource/Effect/") + name + ".prefab", "{}");
}

// The second asset has another class, so it is neither checked nor counted; the summary says one
// timeline.
TEST(CheckSkills, PassesWhenEveryAssetIsThere) {
    TempDir d;
    WriteEffects(d);
    d.Write("content/Assets/ResSource/Skill/1001.asset", kTimeline);
    d.Write("content/Assets/ResSource/Config/Stages.asset", R"({"class": "SO_CheckPointData"})");
    const auto r = Pack({"check-skills", d / "content"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "ok: 1 skill timeline, every asset found\n");
}

// A missing file and an unreadable timeline each get a line on the standard output and make the
// status 1. The broken file does not hide the result of the others, and 1002 yields no line
// because its one event has no path.
TEST(CheckSkills, NamesEachMissingAssetAndFails) {
    TempDir d;
    WriteEffects(d);
    std::filesystem::remove(d / "content/Assets/ResSource/Effect/Boom.prefab");
    d.Write("content/Assets/ResSource/Skill/1001.asset", kTimeline);
    d.Write("content/Assets/ResSource/Skill/1002.ASSET",
            R"({"class": "SO_SkillInfo", "_effectEvents": [{}]})");
    d.Write("content/Assets/ResSource/Skill/broken.asset",
            R"({"class": "SO_SkillInfo", "_effectEvents": 3})");
    const auto r = Pack({"check-skills", d / "content"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Assets/ResSource/Skill/1001.asset: missing asset Assets/ResSource/Effect/Boom.prefab\n"
              "Assets/ResSource/Skill/broken.asset: _effectEvents: expected a list\n");
}

// The status tells the two failures apart: 1 for a folder that is not there, 2 for a call without
// its argument.
TEST(CheckSkills, RefusesAMissingFolderAndAWrongCall) {
    TempDir d;
    EXPECT_EQ(Pack({"check-skills", d / "none"}).status, 1);
    EXPECT_EQ(Pack({"check-skills"}).status, 2);
}

}  // namespace
