/*
 * Covers the reference count that decides when a UITexture gives up its native texture. A new one
 * starts at zero; Release disposes it on reaching zero unless the policy is Keep, and the destroy
 * method decides whether the native pixels go too. An Image takes part by holding a reference to
 * what it shows.
 */
#include "ui/ui_texture.h"

#include <gtest/gtest.h>

#include "ui/image.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using ui::UITexture;

std::shared_ptr<engine::Texture> Native() {
    // 16 bytes are 2 * 2 pixels of 4 channels.
    return std::make_shared<engine::Texture>("pic.png", engine::Image{2, 2, std::vector<uint8_t>(16, 255)});
}

TEST_F(UITest, TextureIsDestroyedWhenTheLastReferenceGoes) {
    auto native = Native();
    UITexture texture(native);
    EXPECT_EQ(texture.region(), (engine::Rect{0, 0, 2, 2}));
    texture.AddRef();
    texture.AddRef();
    texture.Release();
    EXPECT_EQ(texture.refCount(), 1);
    EXPECT_FALSE(texture.disposed());
    texture.Release();
    EXPECT_TRUE(texture.disposed());
    EXPECT_FALSE(native->isLoaded());
    texture.Release();  // never below zero
    EXPECT_EQ(texture.refCount(), 0);
}

TEST_F(UITest, KeptTextureWaitsForItsOwnerAndCanSpareTheNative) {
    auto native = Native();
    UITexture texture(native, {0, 0, 1, 1});
    texture.SetZeroPolicy(UITexture::ZeroPolicy::Keep);
    texture.SetDestroyMethod(UITexture::DestroyMethod::None);
    texture.AddRef();
    texture.Release();
    EXPECT_FALSE(texture.disposed());  // count 0, still there for a release pass
    texture.Dispose();
    EXPECT_TRUE(texture.disposed());
    EXPECT_FALSE(texture.native());
    EXPECT_TRUE(native->isLoaded());  // an asset owns these pixels
}

TEST_F(UITest, ImageHoldsOneReferenceWhileItShowsTheTexture) {
    auto first = std::make_shared<UITexture>(Native());
    auto second = std::make_shared<UITexture>(Native());
    // Without Keep, switching the image to the second texture would dispose this one at count 0.
    first->SetZeroPolicy(UITexture::ZeroPolicy::Keep);
    auto image = std::make_shared<ui::Image>();
    image->SetTexture(first);
    // Setting the same texture again must not count twice.
    image->SetTexture(first);
    EXPECT_EQ(first->refCount(), 1);
    image->SetTexture(second);
    EXPECT_EQ(first->refCount(), 0);
    EXPECT_EQ(second->refCount(), 1);
    image->Dispose();
    // The second has the default policy, so losing the image's reference, its last, disposes it.
    EXPECT_TRUE(second->disposed());
    EXPECT_FALSE(first->disposed());
}

}  // namespace
}  // namespace ui_test
