// Skeletons: reading the JSON form (and refusing malformed files with the element at fault), poses on a
// manual clock, linear and stepped keys, loops with their events and completions, queues, mixes, skins and
// the game's time scale.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bone_follower.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/skeleton_animation.h"
#include "engine/skeleton_data.h"

namespace {

using namespace engine;

// Root at the origin, an arm 10 along x, a hand 5 further along the arm.
constexpr const char* kSkeleton = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10},
    {"name": "hand", "parent": "arm", "x": 5}
  ],
  "slots": [{"name": "body", "bone": "root", "attachment": "body_a"}],
  "skins": {
    "default": {"body": {"body_a": {"image": "hero/a", "width": 32, "height": 64}, "body_b": {"image": "hero/b"}}},
    "red": {"body": {"body_a": {"image": "hero/red_a"}}}
  },
  "events": {"hit": {"int": 3}, "end": {}},
  "animations": {
    "swing": {
      "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
      "events": [{"time": 0.5, "name": "hit"}, {"time": 1, "name": "end", "string": "last"}]
    },
    "stomp": {
      "bones": {
        "root": {"rotate": [{"time": 0, "angle": 0, "curve": "stepped"}, {"time": 0.5, "angle": 30}]},
        "arm": {"rotate": [{"time": 0, "angle": 0}], "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0, "y": 4}]}
      },
      "slots": {"body": {"attachment": [{"time": 0.5, "name": "body_b"}, {"time": 0.75, "name": null}]}}
    }
  }
})";

// Parses the text anew on each call, so tests share no data. EXPECT is used because ASSERT returns
// without a value, which a function with a result does not allow.
std::shared_ptr<const SkeletonData> Data() {
    auto data = std::make_shared<SkeletonData>();
    std::string error;
    EXPECT_TRUE(ParseSkeletonData(kSkeleton, "hero.skeleton", *data, error)) << error;
    return data;
}

// A skeleton on a node in its own engine, with a listener that writes down each notice. The
// listener captures this, so a Unit must stay where it was built and must not be copied or moved.
struct Unit {
    Engine engine;
    SkeletonAnimation* anim = nullptr;
    std::vector<std::string> heard;
    Unit() {
        Node* node = engine.CreateNode("unit");
        // The offset of 100 makes world positions differ from positions within the skeleton.
        node->localPosition = {100, 0, 0};
        anim = node->AddComponent<SkeletonAnimation>();
        anim->SetSkeletonData(Data());
        anim->state()->AddListener([this](const AnimationNotice& n) {
            // Indexed by the numeric value of the notice kind, so the order must match the enum's.
            static const char* kinds[] = {"start", "event", "complete", "end"};
            std::string line = std::string(kinds[static_cast<int>(n.kind)]) + " " + n.animation;
            if (n.kind == AnimationNotice::Kind::Event) line += " " + n.event.name;
            heard.push_back(line);
        });
    }
    // The bone must exist, because the result of the lookup is used without a check.
    float Rotation(const char* bone) { return anim->skeleton()->FindBone(bone)->rotation; }
    void Run(double seconds, double step) {
        // The small slack keeps rounding from adding a step: when the summed steps come out a hair
        // below the requested time, the loop must still stop. Run(2.1, 0.3) is meant to take
        // exactly seven steps.
        for (double t = 0; t < seconds - 1e-9; t += step) engine.Step(step);
    }
};

TEST(Skeleton, ReadsBonesSlotsSkinsAndAnimations) {
    auto data = Data();
    ASSERT_EQ(data->bones.size(), 3u);
    // Parents are stored as indexes into the same list, in file order: the hand's parent is the
    // arm at index 1.
    EXPECT_EQ(data->bones[2].parent, 1);
    EXPECT_EQ(data->skins.front().name, "default");
    const Animation* swing = data->FindAnimation("swing");
    ASSERT_NE(swing, nullptr);
    // The duration is the time of the last key in any timeline. In "stomp" the attachment keys end
    // at 0.75, but the arm's translation runs to 1.
    EXPECT_FLOAT_EQ(swing->duration, 1);
    EXPECT_EQ(swing->events[0].intValue, 3);  // the declared value
    // This text comes from the key itself; the declaration of "end" holds none.
    EXPECT_EQ(swing->events[1].stringValue, "last");
    EXPECT_FLOAT_EQ(data->FindAnimation("stomp")->duration, 1);
}

TEST(Skeleton, MalformedFilesAreRefusedNamingTheElement) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"{", "hero.skeleton: invalid JSON"},
        {"[]", "hero.skeleton: document: must be a JSON object"},
        {"{\"bones\": []}", "needs a non-empty \"bones\" array"},
        {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})",
         "bone \"b\": parent \"c\" is not a bone defined before it"},
        {R"({"bones": [{"name": "a"}, {"name": "b"}]})",
         "bone \"b\": only the first bone may have no parent"},
        {R"({"bones": [{"name": "a", "x": "1"}]})", "bone \"a\": \"x\" must be a number"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})",
         "slot \"s\": bone \"z\" is not defined"},
        {R"({"bones": [{"name": "a"}], "skins": {"k": {"s": {}}}})", "skin \"k\": slot \"s\" is not defined"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
         "animation \"x\", bone \"a\", rotate: keys are not in ascending time"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"spin": [{"time": 0}]}}}}})",
         "unknown timeline \"spin\""},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": 0, "curve": "bouncy"}]}}}}})",
         "unknown curve \"bouncy\""},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": 0, "curve": [0, 1]}]}}}}})",
         "a curve array must hold four numbers"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": 0, "curve": [2, 0, 1, 1]}]}}}}})",
         "a curve's x control values must lie in 0..1"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"time": 0, "name": "boom"}]}}})",
         "animation \"x\": event \"boom\" is not declared"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"time": -1, "name": "boom"}]}}})",
         "a key's time is negative"},
    };
    // Messages are matched in part, but each must begin with the file name. The last case has two
    // faults, a negative time and an undeclared event, and expects the time to be reported, so
    // times are checked first.
    for (const Case& c : cases) {
        SkeletonData data;
        std::string error;
        EXPECT_FALSE(ParseSkeletonData(c.json, "hero.skeleton", data, error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.rfind("hero.skeleton: ", 0), 0u) << error;
    }
}

TEST(Skeleton, LinearKeysReachTheExpectedRotationAndBonePositions) {
    Unit u;
    u.anim->state()->SetAnimation(0, "swing", false);
    u.engine.Step(0.25);
    // A quarter of the way from 0 to 90 degrees is 22.5.
    EXPECT_NEAR(u.Rotation("arm"), 22.5f, 1e-4f);
    u.Run(0.75, 0.25);
    EXPECT_NEAR(u.Rotation("arm"), 90, 1e-4f);
    // The hand sits 5 along the arm, now turned to +y; the node adds its own position.
    const auto hand = u.anim->BoneWorldPosition("hand");
    ASSERT_TRUE(hand.has_value());
    // The arm starts at x = 10 and the hand's offset (5, 0) is turned to (0, 5), so the hand is at
    // (10, 5) in the skeleton and at (110, 5) with the node's 100 added.
    EXPECT_NEAR(hand->x, 110, 1e-4f);
    EXPECT_NEAR(hand->y, 5, 1e-4f);
    // An unknown bone gives an empty result, not a position at the origin that could be taken for
    // real.
    EXPECT_FALSE(u.anim->BoneWorldPosition("tail").has_value());
    u.engine.Step(0.5);  // played once: held at the end
    EXPECT_NEAR(u.Rotation("arm"), 90, 1e-4f);
}

TEST(Skeleton, BezierKeysEaseBetweenValues) {
    SkeletonData data;
    std::string error;
    ASSERT_TRUE(
        ParseSkeletonData(R"({"bones": [{"name": "a"}], "animations": {"ease": {"bones": {"a": {"rotate": [
        {"time": 0, "angle": 0, "curve": [0.42, 0, 0.58, 1]}, {"time": 1, "angle": 100}]}}}}})",
                          "ease.skeleton", data, error))
        << error;
    // The skeleton and the animation state must work on the same data. No engine is involved, so
    // the test advances the time itself.
    auto shared = std::make_shared<SkeletonData>(std::move(data));
    Skeleton skeleton(shared);
    AnimationState state(shared);
    state.SetAnimation(0, "ease", false);
    // The argument is added to the time already played. Update only moves the time and Apply
    // writes the pose; the bones are reset in between so that each pose starts from the setup
    // values and not from the last result.
    auto rotationAfter = [&](float seconds) {
        state.Update(seconds);
        skeleton.SetBonesToSetupPose();
        state.Apply(skeleton);
        return skeleton.bones()[0].rotation;
    };
    const float quarter = rotationAfter(0.25f);
    // Linear keys would give exactly 25 at this time. The lower bound shows that the bone has
    // nevertheless begun to move.
    EXPECT_GT(quarter, 5);
    EXPECT_LT(quarter, 25);                        // eased in: slower than linear at first
    // The control points (0.42, 0) and (0.58, 1) mirror each other about the centre, so half the
    // time gives half the value: 50 of 100.
    EXPECT_NEAR(rotationAfter(0.25f), 50, 1e-3f);  // a symmetric curve passes the middle at half time
    EXPECT_NEAR(rotationAfter(0.5f), 100, 1e-3f);
}

TEST(Skeleton, SteppedKeysJumpAndAttachmentsSwitch) {
    Unit u;
    u.anim->state()->SetAnimation(0, "stomp", true);
    u.engine.Step(0.25);
    // The stepped key holds 0 until the next key, where linear keys would already give 15. The
    // arm's linear translation has covered a quarter of its 4 units, hence y = 1.
    EXPECT_FLOAT_EQ(u.Rotation("root"), 0);
    EXPECT_NEAR(u.anim->skeleton()->FindBone("arm")->y, 1, 1e-5f);
    EXPECT_EQ(u.anim->skeleton()->slots()[0].attachmentName, "body_a");
    // The time is now exactly 0.5, and a key takes effect at its own time, not just after it.
    u.engine.Step(0.25);
    EXPECT_FLOAT_EQ(u.Rotation("root"), 30);
    EXPECT_EQ(u.anim->skeleton()->slots()[0].attachment->image, "hero/b");
    u.engine.Step(0.25);
    EXPECT_EQ(u.anim->skeleton()->slots()[0].attachment, nullptr);  // a null key hides it
    // The total is 1.25, which is 0.25 into the second pass, while the first attachment key is at
    // 0.5. The hidden attachment must not carry over from the pass before.
    u.engine.Step(0.5);  // looped back before the first key: the setup attachment
    EXPECT_EQ(u.anim->skeleton()->slots()[0].attachmentName, "body_a");
}

TEST(Skeleton, LoopsReportEventsOncePerPassInOrder) {
    Unit u;
    u.anim->state()->SetAnimation(0, "swing", true);
    // Seven steps end at 2.1. The step from 0.9 to 1.2 crosses the end of the first pass: the
    // event at time 1 lies exactly on that end and must be reported before the completion, not
    // lost in the wrap.
    u.Run(2.1, 0.3);  // steps do not fall on the event times
    EXPECT_EQ(u.heard,
              (std::vector<std::string>{"start swing", "event swing hit", "event swing end", "complete swing",
                                        "event swing hit", "event swing end", "complete swing"}));
    u.heard.clear();
    // Play goes from 2.1 to 4.1 and crosses 2.5, 3, 3.5 and 4, so nothing is skipped and the order
    // is kept within one call.
    u.anim->Advance(2.0f);  // one long step crosses two passes and reports both
    EXPECT_EQ(u.heard, (std::vector<std::string>{"event swing hit", "event swing end", "complete swing",
                                                 "event swing hit", "event swing end", "complete swing"}));
}

TEST(Skeleton, MixesFromTheEntryBeforeAndEndsIt) {
    Unit u;
    // Without a mix the change would be immediate; with it, the old entry fades out over 0.5
    // seconds.
    u.anim->state()->SetMix("swing", "stomp", 0.5f);
    u.anim->state()->SetAnimation(0, "swing", false);
    u.Run(1.0, 0.25);
    EXPECT_NEAR(u.Rotation("arm"), 90, 1e-4f);
    u.heard.clear();
    u.anim->state()->SetAnimation(0, "stomp", false);
    u.engine.Step(0.25);  // half way: the arm is half way from 90 to stomp's 0
    EXPECT_NEAR(u.Rotation("arm"), 45, 1e-3f);
    // "swing" still contributes to the pose during the mix, so its end has not been reported yet.
    EXPECT_EQ(u.heard, (std::vector<std::string>{"start stomp"}));
    // The mix is complete at 0.5 seconds: the old entry no longer counts and its end is announced.
    u.engine.Step(0.25);
    EXPECT_NEAR(u.Rotation("arm"), 0, 1e-3f);
    EXPECT_EQ(u.heard.back(), "end swing");
}

TEST(Skeleton, QueuedEntriesFollowWithTheTimeCarriedOver) {
    Unit u;
    u.anim->state()->SetAnimation(0, "swing", false);
    // With a delay of 0, the queued entry starts when the one before it completes.
    u.anim->state()->AddAnimation(0, "stomp", true, 0);
    u.Run(1.2, 0.4);
    const TrackEntry* current = u.anim->state()->GetCurrent(0);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->animation->name, "stomp");
    // Steps of 0.4 pass the end of "swing" at 1 and stop at 1.2. The 0.2 left over goes to the new
    // entry, so chained animations do not drift with the frame rate.
    EXPECT_NEAR(current->trackTime, 0.2f, 1e-5f);
    // The new entry's start is reported before the old one's end. No mix is set, so both fall in
    // the same step.
    EXPECT_EQ(u.heard, (std::vector<std::string>{"start swing", "event swing hit", "event swing end",
                                                 "complete swing", "start stomp", "end swing"}));
    // An unknown animation, a track one past the last and a negative track are refused with a null
    // result, and the entry being played stays the same object.
    EXPECT_EQ(u.anim->state()->SetAnimation(0, "missing", true), nullptr);
    EXPECT_EQ(u.anim->state()->SetAnimation(AnimationState::kMaxTracks, "swing", true), nullptr);
    EXPECT_EQ(u.anim->state()->AddAnimation(-1, "swing", true, 0), nullptr);
    EXPECT_EQ(u.anim->state()->GetCurrent(0), current);  // unchanged
}

TEST(Skeleton, ListenersMaySetTheNextAnimation) {
    Unit u;
    // This changes the track while notices are still being delivered, so the state must cope with
    // its current entry being replaced inside a callback.
    u.anim->state()->AddListener([&u](const AnimationNotice& n) {
        if (n.kind == AnimationNotice::Kind::Complete && n.animation == "swing")
            u.anim->state()->SetAnimation(0, "stomp", true);
    });
    u.anim->state()->SetAnimation(0, "swing", false);
    u.Run(1.0, 0.5);
    EXPECT_EQ(u.anim->state()->GetCurrent(0)->animation->name, "stomp");
    // The replaced entry is still ended properly, although the change came from its own completion
    // notice.
    EXPECT_EQ(u.heard.back(), "end swing");
}

TEST(Skeleton, SkinsSwitchAtRunTimeAndFallBackToDefault) {
    Unit u;
    // The reference is held through the skin changes below, so they must update the slot in place.
    Slot& body = u.anim->skeleton()->slots()[0];
    EXPECT_EQ(body.attachment->image, "hero/a");
    // The slot keeps its attachment name "body_a", and the name is looked up again in the new
    // skin, which turns hero/a into hero/red_a.
    EXPECT_TRUE(u.anim->SetSkin("red"));
    EXPECT_EQ(body.attachment->image, "hero/red_a");
    EXPECT_TRUE(u.anim->skeleton()->SetAttachment("body", "body_b"));  // not in "red": from "default"
    EXPECT_EQ(body.attachment->image, "hero/b");
    // An unknown skin is refused and "red" stays in use.
    EXPECT_FALSE(u.anim->SetSkin("blue"));
    EXPECT_EQ(u.anim->skeleton()->skin()->name, "red");
    EXPECT_FALSE(u.anim->skeleton()->SetAttachment("body", "nothing"));
}

TEST(Skeleton, FollowsTheGameTimeScale) {
    Unit u;
    u.engine.clock().timeScale = 0.5;
    u.anim->timeScale = 2;
    u.anim->state()->SetAnimation(0, "swing", false);
    u.engine.Step(0.5);
    // The two scales multiply: 0.5 seconds * 0.5 * 2 = 0.5 seconds of animation, half of the 90
    // degree swing.
    EXPECT_NEAR(u.Rotation("arm"), 45, 1e-4f);
    // Zero wins over the component's own scale of 2, so pausing the game also stops sped-up
    // animations.
    u.engine.clock().timeScale = 0;  // paused: nothing moves
    u.engine.Step(0.5);
    EXPECT_NEAR(u.Rotation("arm"), 45, 1e-4f);
}

TEST(Skeleton, DrawnAttachmentsAndBoneFollowersSitInTheScene) {
    Unit u;
    // body_a is 32 x 64, centred on the root bone at the origin; the node sits at (100, 0, 0).
    auto drawn = u.anim->DrawnAttachments();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].attachment->image, "hero/a");
    // Half of 32 x 64 around (100, 0) gives 84 to 116 in x and -32 to 32 in y. Corners 0 and 2 lie
    // opposite each other, so together they fix the whole rectangle.
    EXPECT_EQ(drawn[0].corners[0], (Vector3{84, -32, 0}));
    EXPECT_EQ(drawn[0].corners[2], (Vector3{116, 32, 0}));

    // The follower's node is not a child of the unit, so it gets its place only from the bone's
    // world position, including the unit's offset.
    Node* effect = u.engine.CreateNode("effect");
    auto* follower = effect->AddComponent<BoneFollower>();
    follower->skeleton = u.anim;
    follower->boneName = "hand";
    follower->followRotation = true;
    u.anim->state()->SetAnimation(0, "swing", false);
    u.Run(1.0, 0.5);  // the arm ends turned 90°: the hand 5 above it
    // Nothing here calls Follow; stepping the engine moves the node. It matches the pose of the
    // last step, so the follower runs after the animation, not one frame behind it.
    EXPECT_NEAR(effect->position().x, 110, 1e-3f);
    EXPECT_NEAR(effect->position().y, 5, 1e-3f);
    EXPECT_NEAR(effect->eulerAngles().z, 90, 1e-3f);
    follower->boneName = "tail";
    // A bone that does not exist is reported by the return value.
    EXPECT_FALSE(follower->Follow());

    u.anim->skeleton()->SetAttachment("body", "");
    // A slot without an attachment adds no entry to the drawn list.
    EXPECT_TRUE(u.anim->DrawnAttachments().empty());
}

}  // namespace
