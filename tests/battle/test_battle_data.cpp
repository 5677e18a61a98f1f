// Battle records: look-ups by id in every order, the data asset format with its faults, the animation
// event records, and the pack-time refusal of broken containers.
#include <gtest/gtest.h>

#include "battle/ani_event.h"
#include "battle/battle_data_asset.h"
#include "battle/battle_data_containers.h"
#include "engine/bundle_objects.h"
#include "pack/content_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace VODAdiv;
using host::AniEventType;
using Json = BattleJson;

// The units argument lands in the record's units field, which the container test uses as its tag;
// tests that care about the id alone leave it at 0.
CheckPointInfo Stage(int id, int units = 0) {
    CheckPointInfo info;
    info.id = id;
    info.units = units;
    return info;
}

// Each container, driven through the same steps by its own Add and Get.
struct ContainerCase {
    const char* name;
    std::function<bool(int id, int tag)> add;  // tag: a field of the record to tell records apart
    // Gives back the tag of the record found under the id, or nullopt when the container's look-up
    // returns false, so one expectation covers both the hit and the value.
    std::function<std::optional<int>(int id)> get;
};

// The lambdas capture the four containers by reference and own nothing, so the containers must
// outlive the returned cases. Each get passes a null pointer as the out parameter and reads the
// tag through it after a successful look-up, without copying the record.
std::vector<ContainerCase> Containers(SO_CheckPointData& c, SO_FetterData& f, SO_GuideConfigData& g,
                                      SO_MonsterFormation& m) {
    return {
        {"SO_CheckPointData", [&](int id, int tag) { return c.AddCheckPointInfo(id, Stage(id, tag)); },
         [&](int id) -> std::optional<int> {
             const CheckPointInfo* r = nullptr;
             if (!c.GetCheckPoint(id, r)) return std::nullopt;
             return r->units;
         }},
        {"SO_FetterData",
         [&](int id, int tag) {
             // The key travels beside the record, not inside it: add(5, 50) stores a record with
             // skillID 50 under key 5. Getting 50 back for 5 therefore shows that the look-up goes
             // by the container's id list and not by a field of the record. The guide and
             // formation cases below rest on the same split.
             FetterInfo info;
             info.skillID = tag;
             return f.AddFetterInfos(id, info);
         },
         [&](int id) -> std::optional<int> {
             const FetterInfo* r = nullptr;
             if (!f.GetFetterInfo(id, r)) return std::nullopt;
             return r->skillID;
         }},
        {"SO_GuideConfigData",
         [&](int id, int tag) {
             GuideInfo info;
             info.guideID = tag;
             return g.AddGuideInfos(id, info);
         },
         [&](int id) -> std::optional<int> {
             const GuideInfo* r = nullptr;
             if (!g.GetGuideInfos(id, r)) return std::nullopt;
             return r->guideID;
         }},
        {"SO_MonsterFormation",
         [&](int id, int tag) {
             MonsterFormations formations;
             formations.formationID = tag;
             return m.AddMonsterFormations(id, formations);
         },
         [&](int id) -> std::optional<int> {
             const MonsterFormations* r = nullptr;
             if (!m.GetMonsterFormations(id, r)) return std::nullopt;
             return r->formationID;
         }},
    };
}

// Runs identical steps on the four container types through their add and get pairs; the trace
// names the container, since the failing line alone would not tell which one broke.
TEST(BattleDataContainers, FindEveryRecordWhateverTheOrderOfAdding) {
    SO_CheckPointData c;
    SO_FetterData f;
    SO_GuideConfigData g;
    SO_MonsterFormation m;
    for (const ContainerCase& container : Containers(c, f, g, m)) {
        SCOPED_TRACE(container.name);
        // Unsorted ids: a binary search over them would miss 2.
        EXPECT_TRUE(container.add(5, 50));
        EXPECT_TRUE(container.add(2, 20));
        EXPECT_TRUE(container.add(9, 90));
        EXPECT_EQ(container.get(2), 20);
        EXPECT_EQ(container.get(5), 50);
        EXPECT_EQ(container.get(9), 90);
        // 7 lies between stored ids, so a look-up that settled for the nearest id would be caught
        // here.
        EXPECT_EQ(container.get(7), std::nullopt);
        EXPECT_FALSE(container.add(2, 21)) << "an id added twice keeps the first record";
        EXPECT_EQ(container.get(2), 20);
    }
    // The id list keeps the order of adding, and the refused second 2 left no entry behind in
    // either list: three ids, three records. A refusal that had already pushed the id would shift
    // the pairing of ids and records by position.
    EXPECT_EQ(c._checkPointIDs(), (std::vector<int>{5, 2, 9}));
    EXPECT_EQ(c._checkPointInfos().size(), 3u);
}

// The constructor takes the two lists as they are, so it can hold faults that the Add methods
// refuse. Ids and records pair up by position: 8 is at position 1 and gets the second record,
// while 6 at position 3 has no record to pair with.
TEST(BattleDataContainers, UnequalListsAndDuplicateIdsAreNamed) {
    const SO_CheckPointData data({4, 8, 4, 6}, {Stage(4), Stage(8)});
    const CheckPointInfo* found = nullptr;
    EXPECT_TRUE(data.GetCheckPoint(8, found));
    EXPECT_EQ(found->id, 8);
    EXPECT_FALSE(data.GetCheckPoint(6, found)) << "position 3 lies beyond the two records";
    // The pointer still held the record of 8 from the look-up before, so a failed look-up has to
    // reset it; otherwise a caller that ignores the result would go on with the wrong stage.
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(data.GetCheckPoint(4, found));
    EXPECT_EQ(found->id, 4) << "the first occurrence of a repeated id counts";
    // The whole list is compared, so the order counts as well as the wording: repeated ids come
    // first, then the unequal lengths.
    EXPECT_EQ(data.Problems(), (std::vector<std::string>{
                                   "_checkPointIDs: id 4 at position 2 repeats position 0",
                                   "_checkPointIDs has 4 ids but _checkPointInfos has 2 records",
                               }));
    EXPECT_TRUE(SO_GuideConfigData({1, 2}, {GuideInfo{}, GuideInfo{}}).Problems().empty());
}

// One event of each kind, with some members left out so that defaults show; the shake event, for
// example, has no _shakeType. The pack-time check below also expects this text to be free of
// faults, so a change here must keep it valid for both tests.
constexpr const char* kSkill = R"({
  "class": "SO_SkillInfo", "_skillid": 1001, "_aniName": "attack", "_aniTime": 1.5, "_modePath": "Hero/1001",
  "_damageEvents": [{"_delayTime": 0.4, "_hitEffectPath": "Effect/Hit", "bind": 5, "_offset": [0, 1, 0],
                     "weight": 100}],
  "_projectileEvents": [{"_projectilePath": "Effect/Ball", "_startBind": 55, "_endOffset": [1, 2, 3],
                         "_speed": 12.5, "_damageWeight": "50|50"}],
  "_effectEvents": [{"_effectPath": "Effect/Cast", "_isBind": true, "_bind": 99}],
  "_shakeEvents": [{"_delayTime": 0.5, "_shakeTime": 0.3, "_shakeAmount": 0.2, "_shakeSpeed": 20}],
  "_cameraCtlrEvents": [{"_isBlendMoveZ": true, "_blendMoveVlaue": 2, "_moveCurve": 2}],
  "_playAnimatorEvents": [{"_aniName": "hit"}],
  "_commonEvents": [{"commonType": 1, "keyValue": "Sound/Hit"}],
  "_animatorEndEventEvents": [{"_backTime": 0.25}]
})";

// Enum members are plain integers in the asset, and the expectations pin the numbers to their
// names: bind 5 is Hit, _startBind 55 is WeaponPoint, _bind 99 is ParticleView, _moveCurve 2 is
// QuadOut and commonType 1 is PlaySound. Renumbering one of these enums would change the meaning
// of existing assets.
TEST(BattleDataAsset, ReadsASkillTimelineWithEveryEventKind) {
    SO_SkillInfo skill;
    std::string error;
    ASSERT_TRUE(ReadBattleData(Json::parse(kSkill), skill, error)) << error;
    EXPECT_EQ(skill._skillid, 1001);
    EXPECT_EQ(skill._aniName, "attack");
    // The size is asserted first because indexing an empty vector with [0] is undefined; the lists
    // further down use at(0), which throws instead.
    ASSERT_EQ(skill._damageEvents.size(), 1u);
    const auto& damage = skill._damageEvents[0];
    // The asset text does not mention aniEventType: the kind comes from the record type that the
    // list holds.
    EXPECT_EQ(damage.aniEventType, AniEventType::EDamage);
    EXPECT_FLOAT_EQ(damage._delayTime, 0.4f);
    EXPECT_EQ(damage.bind, ROLE_EFFECT_BIND::Hit);
    EXPECT_EQ(damage._offset, (engine::Vector3{0, 1, 0}));
    EXPECT_EQ(damage.weight, 100);
    const auto& projectile = skill._projectileEvents.at(0);
    EXPECT_EQ(projectile._startBind, ROLE_EFFECT_BIND::WeaponPoint);
    EXPECT_EQ(projectile._endOffset, (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(projectile._damageWeight, "50|50");
    EXPECT_EQ(skill._effectEvents.at(0)._bind, ROLE_EFFECT_BIND::ParticleView);
    EXPECT_EQ(skill._shakeEvents.at(0)._shakeType, 1) << "absent members keep the record's defaults";
    EXPECT_EQ(skill._cameraCtlrEvents.at(0)._moveCurve, ui::Ease::QuadOut);
    EXPECT_EQ(skill._commonEvents.at(0).commonType, CommonEffectType::PlaySound);
    EXPECT_FLOAT_EQ(skill._animatorEndEventEvents.at(0)._backTime, 0.25f);
    EXPECT_EQ(skill._animatorEndEventEvents.at(0).aniEventType, AniEventType::EAnimatorEnd);
}

// An error starts with the path to the member: list positions count from 0 in brackets and nested
// members follow a dot. The first case has a valid empty event at position 0, so the bad _offset
// is reported under _damageEvents[1]. Integers are not converted, neither from the string "1001"
// nor from 1.5.
TEST(BattleDataAsset, RefusesMembersOfTheWrongTypeNamingThem) {
    struct Case {
        const char* asset;
        const char* error;
    };
    const Case cases[] = {
        {R"({"class": "SO_SkillInfo", "_damageEvents": [{}, {"_offset": [1, 2]}]})",
         "_damageEvents[1]._offset: expected [x, y, z]"},
        {R"({"class": "SO_SkillInfo", "_skillid": "1001"})", "_skillid: expected an integer"},
        {R"({"class": "SO_SkillInfo", "_skillid": 1.5})", "_skillid: expected an integer"},
        {R"({"class": "SO_SkillInfo", "_effectEvents": {}})", "_effectEvents: expected a list"},
        {R"({"class": "SO_MonsterFormation", "_monsterFormations": [{"monsterFormations": [{"gridsPos": [[1]]}]}]})",
         "_monsterFormations[0].monsterFormations[0].gridsPos[0]: expected [x, y]"},
        {R"({"class": "SO_SkillBuffData"})", "the asset holds SO_SkillBuffData, not SO_SkillInfo"},
        {R"({"_skillid": 3})", "the asset holds no battle record, not SO_SkillInfo"},
    };
    for (const Case& c : cases) {
        SO_SkillInfo skill;
        SO_MonsterFormation formations;
        std::string error;
        const Json asset = Json::parse(c.asset);
        // The asset's class picks the record to read into. What is not a formation goes to
        // SO_SkillInfo, including the SO_SkillBuffData asset and the one without a class, which is
        // how those two reach the class mismatch errors.
        const bool read = BattleDataClassOf(asset) == "SO_MonsterFormation"
                              ? ReadBattleData(asset, formations, error)
                              : ReadBattleData(asset, skill, error);
        EXPECT_FALSE(read) << c.asset;
        EXPECT_EQ(error, c.error);
    }
}

// Faults between the id list and the record list do not fail the load, unlike members of the wrong
// type: they are logged behind the asset's path and the records stay usable. Ids 3, 1, 3 with two
// records give both faults at once, one message each.
TEST(BattleDataAsset, ReadingAContainerReportsItsFaultsAndKeepsItsRecords) {
    testing_support::LogCapture log;
    const engine::DataAsset asset("Assets/ResSource/Config/Stages.asset", Json::parse(R"({
        "class": "SO_CheckPointData", "_checkPointIDs": [3, 1, 3],
        "_checkPointInfos": [{"id": 3, "tipsStr": "first"}, {"id": 1}]})"));
    SO_CheckPointData stages;
    ASSERT_TRUE(LoadBattleData(asset, stages));
    EXPECT_EQ(
        log.Count(
            "Assets/ResSource/Config/Stages.asset: _checkPointIDs: id 3 at position 2 repeats position 0"),
        1);
    EXPECT_EQ(log.Count("Assets/ResSource/Config/Stages.asset: _checkPointIDs has 3 ids but _checkPointInfos "
                        "has 2 records"),
              1);
    const CheckPointInfo* stage = nullptr;
    ASSERT_TRUE(stages.GetCheckPoint(1, stage));  // after 3 in the list: found all the same
    EXPECT_EQ(stage->id, 1);
    ASSERT_TRUE(stages.GetCheckPoint(3, stage));
    // 3 is listed at positions 0 and 2; position 0 wins and has a record, while position 2 would
    // lie beyond the two records.
    EXPECT_EQ(stage->tipsStr, "first");
}

TEST(BattleDataAsset, CheckNamesEveryFaultAndIgnoresOtherData) {
    EXPECT_EQ(CheckBattleData(Json::parse(
                  R"({"class": "SO_FetterData", "_fetterIDs": [1, 1], "_fetterInfos": [{}, {}]})")),
              (std::vector<std::string>{"_fetterIDs: id 1 at position 1 repeats position 0"}));
    // Not a container, so there are no lists to compare; here the read error of the member itself
    // becomes the single entry.
    EXPECT_EQ(CheckBattleData(Json::parse(R"({"class": "SO_UnitAttribute", "hp": true})")),
              (std::vector<std::string>{"hp: expected an integer"}));
    // Neither an unknown class nor a root that is a list counts as a fault, so the check can be
    // given data that has nothing to do with battles.
    EXPECT_TRUE(CheckBattleData(Json::parse(R"({"class": "Palette", "x": [1, 1]})")).empty());
    EXPECT_TRUE(CheckBattleData(Json::parse(R"([1, 2])")).empty());
    EXPECT_TRUE(CheckBattleData(Json::parse(kSkill)).empty());
}

// The factories belong to unrelated record types, so the table keeps just the kind that each
// result carries.
TEST(AniEvent, CreateEventMakesANewRecordOfItsKind) {
    struct Case {
        AniEventType made, expected;
    };
    const Case cases[] = {
        {host::AniEffectEvent::CreateEvent().aniEventType, AniEventType::EEffect},
        {host::AniProjectileEvent::CreateEvent().aniEventType, AniEventType::EProjectile},
        {host::AniDamageEvent::CreateEvent().aniEventType, AniEventType::EDamage},
        {host::AniShakeEvent::CreateEvent().aniEventType, AniEventType::ECameraShake},
        {host::CameraCtlrEvent::CreateEvent().aniEventType, AniEventType::ECameraCtrl},
        {host::PlayAnimatorEvent::CreateEvent().aniEventType, AniEventType::EPlayAnimator},
        {host::CommonEvent::CreateEvent().aniEventType, AniEventType::ECommon},
        {host::AnimatorEndEvent::CreateEvent().aniEventType, AniEventType::EAnimatorEnd},
    };
    for (const Case& c : cases) EXPECT_EQ(c.made, c.expected);
    host::AniShakeEvent shake = host::AniShakeEvent::CreateEvent();
    EXPECT_EQ(shake._shakeType, 1);
    EXPECT_EQ(shake._delayTime, 0);
    EXPECT_EQ(shake._shakeTime, 0);
    EXPECT_EQ(shake._shakeAmount, 0);
    EXPECT_EQ(shake._shakeSpeed, 0);
    // Changes the local record and asks for another: a factory that handed out one shared record
    // would now show 2.
    shake._shakeTime = 2;
    EXPECT_EQ(host::AniShakeEvent::CreateEvent()._shakeTime, 0) << "every call gives a new record";
}

// Packs the same content directory twice, first with a broken container and then with a repaired
// one, so the container is what decides between refusal and success.
TEST(BattleDataPackCheck, RefusesAContainerWithDuplicateIdsNamingTheFile) {
    testing_support::TempDir d;
    pack_test::MakeContent(d);
    d.Write("content/Assets/ResSource/Config/Guides.asset",
            R"({"class": "SO_GuideConfigData", "_guideIDs": [7, 7], "_guideInfos": [{"guideID": 7}]})");
    const pack_test::PackRun refused = pack_test::Pack({"build", d / "content", d / "out"});
    EXPECT_EQ(refused.status, 1);
    // Both faults of the file stand in one message, joined by a semicolon behind the asset path.
    // The text is searched for, not compared whole, so other output around it does not matter.
    EXPECT_NE(refused.err.find("Assets/ResSource/Config/Guides.asset: _guideIDs: id 7 at position 1 repeats "
                               "position 0; _guideIDs has 2 ids but _guideInfos has 1 records"),
              std::string::npos)
        << refused.err;
    // Written to the same path, so it replaces the broken file. 9 before 7 shows that unsorted ids
    // are no reason to refuse; they just have to be distinct and match the records in number.
    d.Write(
        "content/Assets/ResSource/Config/Guides.asset",
        R"({"class": "SO_GuideConfigData", "_guideIDs": [9, 7], "_guideInfos": [{"guideID": 9}, {"guideID": 7}]})");
    const pack_test::PackRun built = pack_test::Pack({"build", d / "content", d / "out"});
    EXPECT_EQ(built.status, 0) << built.err;
}

}  // namespace
