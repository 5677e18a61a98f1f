// Cameras: projection of known points in perspective and orthographic mode, the way back from the screen,
// rays, culling by layer and the drawing order of several cameras.
#include "engine/camera.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace {

using engine::Camera;
using engine::Engine;
using engine::Node;
using engine::Vector3;

// Compares each component with an absolute tolerance, because points that pass through rotations
// and divisions do not come back exact in float.
void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// The engine creates the node and the camera lives on it, so the returned pointer is good only
// while `e` and that node exist. Each call makes its own node, which lets a test move or
// deactivate one camera without touching the others.
Camera* MakeCamera(Engine& e, Vector3 position, Vector3 angles, bool orthographic) {
    Node* n = e.CreateNode("camera");
    n->localPosition = position;
    n->localEulerAngles = angles;
    auto* camera = n->AddComponent<Camera>();
    camera->orthographic = orthographic;
    camera->fieldOfView = 90;  // tan(45°) = 1: the half height at distance d is d
    camera->orthographicSize = 5;
    // A fixed target keeps the expected pixels independent of the static Screen resolution. The
    // centre is then (100, 50).
    camera->SetTargetSize(200, 100);  // aspect 2
    return camera;
}

TEST(Camera, ProjectsKnownPoints) {
    struct Case {
        const char* name;
        bool orthographic;
        Vector3 position, angles, world, screen;
    };
    // Screen z is the distance along the view direction in world units, not a 0..1 depth. At
    // distance 20 the perspective half height is 20 and the half width 40, so {10, -10, 20} lands
    // at x = 100 + 10/40 * 100 = 125 and y = 50 - 10/20 * 50 = 25. In orthographic mode the half
    // extents stay 10 by 5, so {10, 5, 3} is the corner at any distance.
    const Case cases[] = {
        {"perspective centre", false, {}, {}, {0, 0, 10}, {100, 50, 10}},
        {"perspective half width right", false, {}, {}, {10, 0, 10}, {150, 50, 10}},
        {"perspective top edge", false, {}, {}, {0, 10, 10}, {100, 100, 10}},
        {"perspective farther is nearer the centre", false, {}, {}, {10, -10, 20}, {125, 25, 20}},
        // Turned -90° about Y the camera looks along -x and its right is +z.
        {"perspective moved and turned", false, {5, 0, 0}, {0, -90, 0}, {-5, 0, 10}, {150, 50, 10}},
        {"orthographic corner", true, {}, {}, {10, 5, 3}, {200, 100, 3}},
        {"orthographic other corner", true, {}, {}, {-10, -5, 7}, {0, 0, 7}},
        {"orthographic ignores distance", true, {0, 0, -100}, {}, {5, 0, 50}, {150, 50, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        Camera* camera = MakeCamera(e, c.position, c.angles, c.orthographic);
        ExpectNear(camera->WorldToScreenPoint(c.world), c.screen);
        // The way back works only because screen z still carries the distance; x and y alone would
        // fix a line, not a point.
        ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world);
        // The projection matrix agrees with the screen mapping.
        const glm::vec4 clip = camera->projectionMatrix() * camera->worldToCameraMatrix() *
                               glm::vec4(c.world.x, c.world.y, c.world.z, 1);
        // Division by w gives -1..1, which is shifted to 0..1 and scaled to pixels: 0.5 becomes
        // 1.5 / 2 * 200 = 150. Clip z is not compared, so the depth range of the matrix is left
        // open here.
        EXPECT_NEAR((clip.x / clip.w + 1) / 2 * 200, c.screen.x, 1e-2f);
        EXPECT_NEAR((clip.y / clip.w + 1) / 2 * 100, c.screen.y, 1e-2f);
    }
}

TEST(Camera, RaysStartOnTheNearPlaneAndPassThroughThePoint) {
    Engine e;
    Camera* perspective = MakeCamera(e, {}, {}, false);
    const engine::Ray centre = perspective->ScreenPointToRay({100, 50, 0});
    ExpectNear(centre.origin, {0, 0, 0.3f});
    ExpectNear(centre.direction, {0, 0, 1});
    const engine::Ray side = perspective->ScreenPointToRay({150, 50, 0});
    // The distance from the ray's origin to the point serves as the ray parameter, so the check
    // holds only if the direction has unit length.
    const Vector3 hit = side.GetPoint(((Vector3{10, 0, 10}) - side.origin).Length());
    ExpectNear(hit, {10, 0, 10});

    Camera* orthographic = MakeCamera(e, {0, 0, -10}, {}, true);
    const engine::Ray parallel = orthographic->ScreenPointToRay({200, 100, 0});
    // The near plane lies 0.3 ahead of the camera, so z is -10 + 0.3 = -9.7. The pixel moves the
    // origin sideways and leaves the direction alone.
    ExpectNear(parallel.origin, {10, 5, -9.7f});
    ExpectNear(parallel.direction, {0, 0, 1});
}

TEST(Camera, AspectFollowsTheScreenWithoutATarget) {
    Engine e;
    Camera* camera = MakeCamera(e, {}, {}, false);
    camera->ClearTargetSize();
    engine::Screen::SetResolution(1080, 1920);
    EXPECT_NEAR(camera->aspect(), 1080.0f / 1920.0f, 1e-6f);
    ExpectNear(camera->WorldToScreenPoint({0, 0, 5}), {540, 960, 5});
    engine::Screen::SetResolution(0, 0);
    EXPECT_EQ(camera->aspect(), 1.0f);  // no output height: no division by zero
    // The resolution was set through static calls and not through `e`, so destroying the engine
    // does not undo it.
    engine::Application::Reset();
}

TEST(Camera, CullingMaskAndDrawingOrder) {
    Engine e;
    // Created in the order back, front, middle, so a list in creation order would fail the check
    // for ascending depth.
    Camera* back = MakeCamera(e, {}, {}, false);
    Camera* front = MakeCamera(e, {}, {}, false);
    Camera* middle = MakeCamera(e, {}, {}, false);
    back->depth = -1;
    front->depth = 5;
    middle->depth = 0;
    EXPECT_EQ(Camera::AllCameras(e), (std::vector<Camera*>{back, middle, front}));
    // A disabled component and an inactive node each take a camera out of the list.
    middle->SetEnabled(false);
    front->node().SetActive(false);
    EXPECT_EQ(Camera::AllCameras(e), (std::vector<Camera*>{back}));

    back->cullingMask = (1 << 0) | (1 << 9);
    EXPECT_TRUE(back->Draws(0));
    EXPECT_TRUE(back->Draws(9));
    EXPECT_FALSE(back->Draws(5));
    // Layer 32 has no bit in the mask. It must be refused before any shift, since shifting a
    // 32-bit value by 32 is undefined.
    EXPECT_FALSE(back->Draws(32));
    // -1 sets all bits, including the sign bit that stands for layer 31.
    back->cullingMask = -1;
    EXPECT_TRUE(back->Draws(31));
}

}  // namespace
