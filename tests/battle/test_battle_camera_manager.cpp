// BattleCameraManager on real cameras and the manual clock: the field-of-view fit for three screen shapes
// and its clamps, and the shake with its one-at-a-time rule, the clamped lerp factor and its end in real
// time while the game is paused.
#include "battle/battle_camera_manager.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "ui/content_scaler.h"

namespace {

using host::BattleCameraManager;

class BattleCameraManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { ui::ContentScaler::SetContentScaleFactor(1080, 1920); }
    void TearDown() override {
        ui::ContentScaler::SetContentScaleFactor(0, 0);
        engine::Application::Reset();
    }
    // A rig with a camera of its own and two camera children, the second inactive.
    BattleCameraManager* MakeRig() {
        rig = engine.CreateNode("CameraRig");
        rigCamera = rig->AddComponent<engine::Camera>();
        engine::Node* main = engine.CreateNode("Main", rig);
        childCamera = main->AddComponent<engine::Camera>();
        engine::Node* off = engine.CreateNode("Off", rig);
        off->SetActive(false);
        inactiveCamera = off->AddComponent<engine::Camera>();
        return rig->AddComponent<BattleCameraManager>();
    }

    engine::Engine engine;
    engine::Node* rig = nullptr;
    engine::Camera* rigCamera = nullptr;
    engine::Camera* childCamera = nullptr;
    engine::Camera* inactiveCamera = nullptr;
};

TEST_F(BattleCameraManagerTest, FitsTheHorizontalExtentOfTheDesignShape) {
    struct Case {
        int width, height;
        float fov;
    };
    for (const Case& c : {Case{1080, 1920, 60},     // the design shape: unchanged
                          Case{1440, 1920, 45},     // wider: 0.5625 x 60 / 0.75
                          Case{1080, 2400, 75}}) {  // narrower: 0.5625 x 60 / 0.45
        engine::Screen::SetResolution(c.width, c.height);
        MakeRig();
        EXPECT_FLOAT_EQ(rigCamera->fieldOfView, c.fov) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(childCamera->fieldOfView, c.fov) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(inactiveCamera->fieldOfView, 60) << "inactive cameras are left alone";
        engine.DestroyImmediate(rig);
    }
}

TEST_F(BattleCameraManagerTest, ClampsTheFitAndSkipsAMissingDesign) {
    struct Case {
        int designX, designY;
        float fov, aspect, expected;
    };
    for (const Case& c :
         {Case{1080, 1920, 60, 0.5625f, 60}, Case{0, 1920, 60, 2, 60}, Case{1080, 0, 60, 2, 60},
          Case{1080, 1920, 60, 0, 179},  // no width: the widest
          Case{1080, 1920, 170, 0.45f, 179}, Case{1080, 1920, 0.5f, 3, 1}, Case{1080, 1920, -20, 1, 1}})
        EXPECT_FLOAT_EQ(BattleCameraManager::FitFieldOfView(c.designX, c.designY, c.fov, c.aspect),
                        c.expected)
            << c.designX << "x" << c.designY << " fov " << c.fov << " aspect " << c.aspect;

    ui::ContentScaler::SetContentScaleFactor(0, 1920);
    engine::Screen::SetResolution(1440, 1920);
    MakeRig();
    EXPECT_FLOAT_EQ(rigCamera->fieldOfView, 60);
}

TEST_F(BattleCameraManagerTest, ShakesOnceAtATimeAndComesBackToRest) {
    BattleCameraManager* shaker = MakeRig();
    shaker->SeedShake(7);
    rig->localPosition = {1, 2, -10};
    shaker->CameraShake(0.5f, 5, 1);
    EXPECT_TRUE(shaker->isShaking());
    EXPECT_NE(shaker->shakeCor(), 0u);
    bool moved = false;
    for (int i = 0; i < 3; ++i) {
        engine.Step(0.125);
        shaker->CameraShake(10, 5, 100);  // ignored while the first one runs
        moved = moved || !(rig->localPosition == engine::Vector3{1, 2, -10});
    }
    EXPECT_TRUE(moved);
    engine.Step(0.125);
    EXPECT_FALSE(shaker->isShaking());
    EXPECT_EQ(shaker->shakeCor(), 0u);
    EXPECT_EQ(rig->localPosition, (engine::Vector3{1, 2, -10}));

    shaker->CameraShake(0, 5, 1);  // no time: ends at once without a move
    EXPECT_FALSE(shaker->isShaking());
    EXPECT_EQ(rig->localPosition, (engine::Vector3{1, 2, -10}));
    shaker->CameraShake(0.2f, 5, 1);  // and the next one starts
    EXPECT_TRUE(shaker->isShaking());
}

TEST_F(BattleCameraManagerTest, AFastShakeStaysInsideItsAmplitude) {
    BattleCameraManager* shaker = MakeRig();
    shaker->SeedShake(3);
    engine.Step(1.0 / 30);
    shaker->CameraShake(1, 1000, 0.5f);  // factor 33 per frame, clamped to 1: on the target, never past it
    for (int i = 0; i < 20; ++i) {
        engine.Step(1.0 / 30);
        EXPECT_LE(rig->position().Length(), 0.5f + 1e-4f) << "frame " << i;
    }
}

TEST_F(BattleCameraManagerTest, APausedGameEndsItsShakeInRealTime) {
    BattleCameraManager* shaker = MakeRig();
    rig->localPosition = {0, 0, -10};
    engine::Time::SetTimeScale(0);
    shaker->CameraShake(0.5f, 5, 1);
    for (int i = 0; i < 3; ++i) {
        engine.Step(0.125);
        EXPECT_EQ(rig->localPosition, (engine::Vector3{0, 0, -10}));  // no game time: no move
        EXPECT_TRUE(shaker->isShaking());
    }
    engine.Step(0.125);
    EXPECT_FALSE(shaker->isShaking());
    shaker->CameraShake(0.5f, 5, 1);
    EXPECT_TRUE(shaker->isShaking());  // later shakes are not blocked
    engine::Time::SetTimeScale(1);
}

}  // namespace
