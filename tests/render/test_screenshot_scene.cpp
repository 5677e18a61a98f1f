// The screenshot recorder and the scene: a camera or renderer that appears is a change worth a picture,
// and the picture shows the scene under the UI; a renderer that only moves is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "render/screenshot_recorder.h"
#include "scene_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace render_test;

class ScreenshotSceneTest : public SceneTest {
  protected:
    int Pictures() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            count += entry.is_regular_file();
        return count;
    }
    testing_support::TempDir folder;
};

TEST_F(ScreenshotSceneTest, APictureWhenTheSceneGainsARendererNotWhenOneMoves) {
    engine.CreateNode("recorder")
        ->AddComponent<render::ScreenshotRecorder>()
        ->Configure(folder.path().string(), 0);
    AddCamera(engine);
    Step(0.1);
    EXPECT_EQ(Pictures(), 1);
    Step(0.1);
    EXPECT_EQ(Pictures(), 1) << "nothing changed";

    engine::SpriteRenderer* sprite = AddSprite(engine, "sprite", {}, 4, kRed);
    Step(0.1);
    ASSERT_EQ(Pictures(), 2);
    std::string bytes;
    {
        std::ifstream in(folder.path() / "0002-none.png", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    engine::Image image;
    std::string error;
    ASSERT_TRUE(engine::DecodeImage(bytes, image, error)) << error;
    const uint8_t* centre = &image.pixels[(50 * static_cast<size_t>(image.width) + 100) * 4];
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[2], 40);

    sprite->node().localPosition = {3, 0, 0};
    Step(0.1);
    EXPECT_EQ(Pictures(), 2);
}

}  // namespace
