/*
 * Exercises asset bundles from writing to unloading. A BundleWriter checks and packs named objects
 * into a ZIP archive with a JSON index, and AssetBundle opens it from a file, from memory or from
 * inside another archive and hands out typed objects. The fixture registers a component for the
 * prefab and clears the loaded bundles after each test, since these are shared by the whole
 * process. Asynchronous loads need engine frames to finish, which StepUntilDone supplies. The
 * later tests feed in damaged archives and invalid objects and check that the errors say where the
 * trouble is.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <thread>

#include "engine/asset_bundle.h"
#include "engine/bundle_writer.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/file_layer.h"
#include "engine/scene_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"

namespace {
using namespace engine;
using testing_support::TempDir;

// The prefab in kTemplate names this component as a string, so it can be created only while the
// fixture has it registered.
struct BundleMarker : Component {
    std::string label;
};

// Builds a pixel pattern that depends on the index, so shifted or swapped pixels show up: pixel 5
// is (5, 10, 7, 255). The same size gives the same pixels each time, which lets tests call this
// again to get the expected value.
std::string Png(int w, int h) {
    Image image{w, h, {}};
    for (int i = 0; i < w * h; ++i)
        image.pixels.insert(image.pixels.end(), {uint8_t(i), uint8_t(2 * i), 7, 255});
    std::string png, error;
    EXPECT_TRUE(EncodePng(image, png, error)) << error;
    return png;
}

// Appends the lowest byte first, as RIFF files need it: 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
void PutU16(std::string& s, uint16_t v) {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
}

// Builds a PCM file with a 44-byte header. Wav(2, 8000, 16, 4000) has 4000 * 2 * 2 = 16000 data
// bytes, a RIFF size of 16036 (everything after the first 8 bytes), 32000 bytes per second and 4
// bytes per frame.
std::string Wav(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
    const uint32_t data = frames * channels * (bits / 8);
    std::string s = "RIFF";
    PutU32(s, 36 + data);
    s += "WAVEfmt ";
    PutU32(s, 16);
    PutU16(s, 1);
    PutU16(s, channels);
    PutU32(s, rate);
    PutU32(s, rate * channels * (bits / 8));
    PutU16(s, static_cast<uint16_t>(channels * (bits / 8)));
    PutU16(s, bits);
    s += "data";
    PutU32(s, data);
    return s + std::string(data, '\x01');
}

using testing_support::MakeZip;

std::string ReadFile(const std::string& path) {
    std::string out;
    EXPECT_TRUE(FileLayer::ReadAll(path, out));
    return out;
}

// Steps frames until the load is done; workers run in real time, so the bound is real time too.
template <class Op>
bool StepUntilDone(Engine& engine, const Op& op) {
    // The steady clock is not moved by changes to the system time. When the 30 seconds run out the
    // loop ends and the function returns false, so a load that hangs fails its test instead of
    // blocking it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!op->isDone() && std::chrono::steady_clock::now() < deadline) {
        engine.Step(1.0 / 60);
        std::this_thread::yield();
    }
    return op->isDone();
}

const char* kTemplate =
    R"({"name": "Enemy", "components": [{"type": "BundleMarker", "fields": {"label": "boss"}}],
  "children": [{"name": "Weapon"}]})";
const char* kScene = R"({"name": "Arena", "nodes": [{"name": "Floor"}]})";
// The rectangle starts at x = 1 and is 2 by 2, so it lies within the 4 by 3 atlas that the tests
// pack with it.
const char* kSprite = R"({"texture": "Assets/UI/Atlas.png", "rect": [1, 0, 2, 2]})";

class AssetBundleTest : public ::testing::Test {
  protected:
    // The component has to be registered before a test instantiates the prefab. Registry and scene
    // manager are static, so what a test changes in them has to be undone in TearDown.
    void SetUp() override {
        ComponentRegistry::Register<BundleMarker>("BundleMarker").Field("label", &BundleMarker::label);
        SceneManager::Reset();
    }
    // Runs while the fixture's engine still exists. Unloading what a test left open keeps its
    // bundles out of the next test, where a sprite could otherwise find its texture in one of
    // them.
    void TearDown() override {
        for (auto& b : AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
        SceneManager::Reset();
        ComponentRegistry::Unregister("BundleMarker");
    }

    // A bundle holding one object of every type.
    void AddEverything(BundleWriter& w) {
        // The objects are added in an order that is not alphabetical, so the tests can tell sorted
        // output from insertion order.
        std::string error;
        ASSERT_TRUE(w.Add("Assets/Data/Readme.txt", AssetType::Text, "hello\n", error)) << error;
        ASSERT_TRUE(w.Add("Assets/UI/Atlas.png", AssetType::Texture, Png(4, 3), error)) << error;
        ASSERT_TRUE(w.Add("Assets/UI/Icon.sprite", AssetType::Sprite, kSprite, error)) << error;
        ASSERT_TRUE(w.Add("Assets/Sound/Click.wav", AssetType::AudioClip, Wav(2, 8000, 16, 4000), error))
            << error;
        ASSERT_TRUE(w.Add("Assets/Prefabs/Enemy.prefab", AssetType::NodeTemplate, kTemplate, error)) << error;
        ASSERT_TRUE(w.Add("Assets/Scenes/Arena.scene", AssetType::Scene, kScene, error)) << error;
        ASSERT_TRUE(
            w.Add("Assets/Data/Hero.asset", AssetType::DataAsset, R"({"hp": 10, "name": "Ann"})", error))
            << error;
    }
    std::string WriteEverything(const std::string& file) {
        BundleWriter w;
        AddEverything(w);
        std::string error;
        EXPECT_TRUE(w.WriteFile(dir / file, error)) << error;
        return dir / file;
    }

    // Members are destroyed in reverse order: the engine goes first, while the log capture and the
    // folder are still there.
    TempDir dir;
    testing_support::LogCapture log;
    Engine engine;
};

TEST_F(AssetBundleTest, RoundTripsEveryObjectType) {
    auto bundle = AssetBundle::LoadFromFile(WriteEverything("all.bundle"));
    ASSERT_TRUE(bundle);
    // The names come back sorted, not in the order they were added: Hero.asset went in last and is
    // listed first.
    EXPECT_EQ(
        bundle->GetAllAssetNames(),
        (std::vector<std::string>{"Assets/Data/Hero.asset", "Assets/Data/Readme.txt",
                                  "Assets/Prefabs/Enemy.prefab", "Assets/Scenes/Arena.scene",
                                  "Assets/Sound/Click.wav", "Assets/UI/Atlas.png", "Assets/UI/Icon.sprite"}));
    EXPECT_EQ(bundle->GetAllScenePaths(), (std::vector<std::string>{"Assets/Scenes/Arena.scene"}));
    EXPECT_TRUE(bundle->Contains("Assets/UI/Atlas.png"));
    // Names are case-sensitive, also on systems whose file names are not.
    EXPECT_FALSE(bundle->Contains("Assets/UI/atlas.png"));

    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Assets/Data/Readme.txt")->text(), "hello\n");

    auto texture = bundle->LoadAsset<Texture>("Assets/UI/Atlas.png");
    ASSERT_TRUE(texture);
    // The expected pixels come from decoding the same PNG directly, so this compares the bundle's
    // path with the plain decoder.
    Image expected;
    std::string error;
    ASSERT_TRUE(DecodeImage(Png(4, 3), expected, error));
    EXPECT_EQ(texture->width(), 4);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_EQ(texture->pixels(), expected.pixels);

    auto sprite = bundle->LoadAsset<Sprite>("Assets/UI/Icon.sprite");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), texture) << "the sprite shares the loaded texture";
    EXPECT_EQ(sprite->rect(), (Rect{1, 0, 2, 2}));
    // Entries follow the sorted names, so index 6 is Icon.sprite, the last of the seven. The
    // dependency was taken from the "texture" field of its JSON.
    EXPECT_EQ(bundle->entries()[6].dependencies, (std::vector<std::string>{"Assets/UI/Atlas.png"}));

    auto clip = bundle->LoadAsset<AudioClip>("Assets/Sound/Click.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_EQ(clip->samples(), 4000);
    // 4000 frames at 8000 per second last 0.5 seconds. The channels do not count, as samples() is
    // per channel.
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
    EXPECT_EQ(clip->bytes(), Wav(2, 8000, 16, 4000));

    auto enemy = bundle->LoadAsset<NodeTemplate>("Assets/Prefabs/Enemy.prefab");
    ASSERT_TRUE(enemy);
    Node* node = enemy->Instantiate(engine, nullptr, error);
    ASSERT_NE(node, nullptr) << error;
    EXPECT_EQ(node->GetComponent<BundleMarker>()->label, "boss");
    EXPECT_NE(node->Find("Weapon"), nullptr);

    auto scene = bundle->LoadAsset<SceneAsset>("Assets/Scenes/Arena.scene");
    ASSERT_TRUE(scene);
    // The scene asset carries only a name and text; the scene manager builds the nodes, and that
    // takes engine frames.
    auto sceneLoad =
        SceneManager::LoadSceneFromTextAsync(scene->name(), scene->text(), LoadSceneMode::Additive);
    ASSERT_TRUE(StepUntilDone(engine, sceneLoad));
    EXPECT_TRUE(sceneLoad->error().empty()) << sceneLoad->error();
    EXPECT_NE(engine.FindNode("Floor"), nullptr);

    auto hero = bundle->LoadAsset<DataAsset>("Assets/Data/Hero.asset");
    ASSERT_TRUE(hero);
    // The data is compared in parsed form, so the spaces of the source text are gone.
    EXPECT_EQ(hero->data().dump(), R"({"hp":10,"name":"Ann"})");

    EXPECT_EQ(bundle->LoadAsset<Texture>("Assets/UI/Atlas.png"), texture) << "a live object is loaded once";
    // No error may have been logged up to here. The two failing loads below then have to log
    // exactly one each, which makes the 2 at the end.
    EXPECT_EQ(log.Errors(), 0);
    EXPECT_EQ(bundle->LoadAsset("Assets/UI/Atlas.png", AssetType::Sprite, &error), nullptr);
    EXPECT_NE(error.find("Assets/UI/Atlas.png is a texture, not a sprite"), std::string::npos) << error;
    EXPECT_EQ(bundle->LoadAsset("Assets/None.txt", AssetType::Text, &error), nullptr);
    EXPECT_NE(error.find("all.bundle: no object Assets/None.txt"), std::string::npos) << error;
    EXPECT_EQ(log.Errors(), 2);
}

TEST_F(AssetBundleTest, SkeletonsAndMaterialsLoadWithTheirTextures) {
    BundleWriter w;
    std::string error;
    ASSERT_TRUE(w.Add("Assets/UI/Atlas.png", AssetType::Texture, Png(4, 3), error)) << error;
    ASSERT_TRUE(w.Add("Assets/Units/Hero.skeleton", AssetType::Skeleton,
                      R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 2}]})", error))
        << error;
    ASSERT_TRUE(w.Add(
        "Assets/Fx/Line.mat", AssetType::Material,
        R"({"texture": "Assets/UI/Atlas.png", "color": [1, 0.5, 0, 1], "offset": [0.25, 0], "scale": [2, 1]})",
        error))
        << error;
    // An empty object is a valid material; the checks at the end show its defaults, no texture and
    // white.
    ASSERT_TRUE(w.Add("Assets/Fx/Plain.mat", AssetType::Material, "{}", error)) << error;
    // A refused object must not spoil the writer: the same writer still produces the bundle that
    // is loaded below.
    EXPECT_FALSE(w.Add("Assets/Fx/Bad.skeleton", AssetType::Skeleton, R"({"bones": 3})", error));
    EXPECT_NE(error.find("Assets/Fx/Bad.skeleton: document: needs a non-empty \"bones\" array"),
              std::string::npos)
        << error;
    ASSERT_TRUE(w.WriteFile(dir / "units.bundle", error)) << error;
    auto bundle = AssetBundle::LoadFromFile(dir / "units.bundle");
    ASSERT_TRUE(bundle);

    auto skeleton = bundle->LoadAsset<SkeletonAsset>("Assets/Units/Hero.skeleton");
    ASSERT_TRUE(skeleton && skeleton->data());
    EXPECT_EQ(skeleton->data()->bones[1].name, "arm");

    auto material = bundle->LoadAsset<MaterialAsset>("Assets/Fx/Line.mat");
    ASSERT_TRUE(material);
    // Compares pointers: the material refers to the very texture object that the bundle hands out,
    // not to a second one.
    EXPECT_EQ(material->material()->mainTexture, bundle->LoadAsset<Texture>("Assets/UI/Atlas.png"));
    EXPECT_EQ(material->material()->color, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(material->material()->GetTextureOffset("_MainTex"), (Vector2{0.25f, 0}));
    EXPECT_EQ(material->material()->mainTextureScale, (Vector2{2, 1}));
    auto plain = bundle->LoadAsset<MaterialAsset>("Assets/Fx/Plain.mat");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->material()->mainTexture, nullptr);
    EXPECT_EQ(plain->material()->color, (Color{1, 1, 1, 1}));
}

TEST_F(AssetBundleTest, LoadsFromMemoryAndFromInsideAPackageArchive) {
    BundleWriter w;
    AddEverything(w);
    std::string bytes, error;
    ASSERT_TRUE(w.Write(bytes, error)) << error;
    // Bytes have no path, so the second argument supplies the name that the bundle reports.
    auto fromMemory = AssetBundle::LoadFromMemory(bytes, "memory.bundle");
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(fromMemory->name(), "memory.bundle");
    EXPECT_EQ(fromMemory->LoadAsset<TextAsset>("Assets/Data/Readme.txt")->text(), "hello\n");
    fromMemory->Unload(true);

    MakeZip(dir / "app.zip", {{"assets/Bundles/all.bundle", bytes}});
    // The part before "!/" is the archive on disk and the part after it is the entry inside, so
    // this opens a bundle nested in another ZIP file.
    auto packaged = AssetBundle::LoadFromFile(dir / "app.zip" + "!/assets/Bundles/all.bundle");
    ASSERT_TRUE(packaged);
    EXPECT_EQ(packaged->LoadAsset<Texture>("Assets/UI/Atlas.png")->width(), 4);
    FileLayer::CloseArchives();
}

TEST_F(AssetBundleTest, UnloadWithAndWithoutItsObjects) {
    const std::string path = WriteEverything("all.bundle");
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    // The handle follows whether the bundle is loaded, not whether its memory exists: `bundle`
    // still holds the object when the handle turns false below.
    Handle<AssetBundle> bundleHandle(bundle.get());
    auto text = bundle->LoadAsset<TextAsset>("Assets/Data/Readme.txt");
    bundle->Unload(false);
    EXPECT_FALSE(bundle->isLoaded());
    EXPECT_FALSE(bundleHandle);
    EXPECT_TRUE(bundle->entries().empty());
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_TRUE(text->isLoaded()) << "objects outlive a bundle unloaded without them";
    EXPECT_EQ(text->text(), "hello\n");
    std::string error;
    // A caller may still hold an unloaded bundle, so loading from it has to fail with a message,
    // not crash.
    EXPECT_EQ(bundle->LoadAsset("Assets/Data/Readme.txt", AssetType::Text, &error), nullptr);
    EXPECT_NE(error.find("the bundle was unloaded"), std::string::npos) << error;

    auto again = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(again);
    auto sprite = again->LoadAsset<Sprite>("Assets/UI/Icon.sprite");
    auto texture = sprite->texture();
    Handle<Texture> textureHandle(texture.get());
    auto clip = again->LoadAsset<AudioClip>("Assets/Sound/Click.wav");
    again->Unload(true);
    // The second call checks that unloading twice does no harm.
    again->Unload(true);
    // The casts give the list one element type, since the three pointers have different classes.
    for (const AssetObject* o :
         {static_cast<AssetObject*>(sprite.get()), static_cast<AssetObject*>(texture.get()),
          static_cast<AssetObject*>(clip.get())})
        EXPECT_FALSE(o->isLoaded()) << o->name();
    EXPECT_FALSE(textureHandle);
    // The test still holds the texture, so the object remains but its pixels are released. Code
    // that keeps such a pointer sees a size of 0 and has to check isLoaded().
    EXPECT_TRUE(texture->pixels().empty());
    EXPECT_EQ(texture->width(), 0);
    EXPECT_EQ(sprite->texture(), nullptr);
    EXPECT_TRUE(clip->bytes().empty());
    EXPECT_TRUE(text->isLoaded()) << "an object of the earlier load is not touched";
}

TEST_F(AssetBundleTest, UnloadUnusedAssetsReleasesOnlyWhatNothingHolds) {
    auto bundle = AssetBundle::LoadFromFile(WriteEverything("all.bundle"));
    ASSERT_TRUE(bundle);
    auto held = bundle->LoadAsset<TextAsset>("Assets/Data/Readme.txt");
    bundle->LoadAsset<AudioClip>("Assets/Sound/Click.wav");  // dropped at once
    // Only the clip has no holder, so one object is released. The second call returns 0 because
    // nothing more was left to release.
    EXPECT_EQ(AssetBundle::UnloadUnusedAssets(), 1u);
    EXPECT_EQ(AssetBundle::UnloadUnusedAssets(), 0u);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Assets/Data/Readme.txt"), held);  // still the same object
    EXPECT_TRUE(held->isLoaded());
}

TEST_F(AssetBundleTest, SpriteFindsItsTextureInAnotherLoadedBundle) {
    BundleWriter sprites, textures;
    std::string error;
    ASSERT_TRUE(sprites.Add("Assets/UI/Icon.sprite", AssetType::Sprite, kSprite, error)) << error;
    ASSERT_TRUE(textures.Add("Assets/UI/Atlas.png", AssetType::Texture, Png(4, 3), error)) << error;
    ASSERT_TRUE(sprites.WriteFile(dir / "sprites", error) && textures.WriteFile(dir / "textures", error))
        << error;
    auto a = AssetBundle::LoadFromFile(dir / "sprites");
    ASSERT_TRUE(a);
    // With only the sprite's bundle loaded the texture cannot be found. The same call succeeds
    // further down once the other bundle is open, so a failed load is not remembered.
    EXPECT_EQ(a->LoadAsset("Assets/UI/Icon.sprite", AssetType::Sprite, &error), nullptr);
    EXPECT_NE(error.find("needs texture Assets/UI/Atlas.png, which no loaded bundle holds"),
              std::string::npos)
        << error;
    auto b = AssetBundle::LoadFromFile(dir / "textures");
    ASSERT_TRUE(b);
    auto sprite = a->LoadAsset<Sprite>("Assets/UI/Icon.sprite");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), b->LoadAsset<Texture>("Assets/UI/Atlas.png"));
    // The sprite's bundle is still loaded and the sprite holds the texture, yet unloading the
    // owner empties it. The sprite keeps the pointer, which now refers to an unloaded object.
    b->Unload(true);
    EXPECT_FALSE(sprite->texture()->isLoaded()) << "the texture belongs to the bundle that made it";
}

TEST_F(AssetBundleTest, SameInputGivesByteIdenticalBundlesWithFixedEntries) {
    BundleWriter forward, backward;
    AddEverything(forward);
    std::string error;
    // These are the objects of AddEverything in exactly the reverse order, so equal bytes prove
    // that the writer does its own sorting.
    ASSERT_TRUE(
        backward.Add("Assets/Data/Hero.asset", AssetType::DataAsset, R"({"hp": 10, "name": "Ann"})", error));
    ASSERT_TRUE(backward.Add("Assets/Scenes/Arena.scene", AssetType::Scene, kScene, error));
    ASSERT_TRUE(backward.Add("Assets/Prefabs/Enemy.prefab", AssetType::NodeTemplate, kTemplate, error));
    ASSERT_TRUE(backward.Add("Assets/Sound/Click.wav", AssetType::AudioClip, Wav(2, 8000, 16, 4000), error));
    ASSERT_TRUE(backward.Add("Assets/UI/Icon.sprite", AssetType::Sprite, kSprite, error));
    ASSERT_TRUE(backward.Add("Assets/UI/Atlas.png", AssetType::Texture, Png(4, 3), error));
    ASSERT_TRUE(backward.Add("Assets/Data/Readme.txt", AssetType::Text, "hello\n", error));
    std::string a, b;
    ASSERT_TRUE(forward.Write(a, error) && backward.Write(b, error)) << error;
    EXPECT_EQ(a, b) << "the order objects are added in does not matter";
    ASSERT_TRUE(forward.WriteFile(dir / "one", error) && forward.WriteFile(dir / "two", error)) << error;
    EXPECT_EQ(ReadFile(dir / "one"), a);
    EXPECT_EQ(ReadFile(dir / "two"), a);
    // No ".partial" file may be left beside a finished bundle.
    EXPECT_FALSE(std::filesystem::exists(dir / "one.partial"));

    BundleWriter changed;
    ASSERT_TRUE(changed.Add("Assets/Data/Readme.txt", AssetType::Text, "hello!\n", error));
    std::string c;
    ASSERT_TRUE(changed.Write(c, error));
    // Guards the comparison above: a writer whose output ignored the content would pass that one,
    // but not this.
    EXPECT_NE(c, a);

    int err = 0;
    zip_t* z = zip_open((dir / "one").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    // Seven objects and the index make eight entries. The index comes first and the objects follow
    // by name.
    ASSERT_EQ(zip_get_num_entries(z, 0), 8);
    EXPECT_STREQ(zip_get_name(z, 0, 0), kBundleIndexName);
    EXPECT_STREQ(zip_get_name(z, 1, 0), "Assets/Data/Hero.asset");
    for (zip_int64_t i = 0; i < 8; ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(z, i, 0, &st), 0);
        // The limit is the start of 1990 in Unix time. It leaves room for any time zone around a
        // 1980 stamp, while a present-day build time lies far above it.
        EXPECT_LT(st.mtime, 631152000) << "entries carry the fixed 1980 time stamp, not the build time";
        // The PNG is already compressed, so it is stored as it is, while the other entries are
        // deflated.
        const bool texture = std::string(st.name) == "Assets/UI/Atlas.png";
        EXPECT_EQ(st.comp_method, texture ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << st.name;
    }
    zip_discard(z);
}

TEST_F(AssetBundleTest, AsyncLoadsCompleteInLaterFramesUnderTheManualClock) {
    const std::string path = WriteEverything("all.bundle");
    auto load = AssetBundle::LoadFromFileAsync(path);
    int completions = 0;
    // Setting the callback after the call is early enough, because a load completes in a later
    // frame and not inside the call that starts it.
    load->completed = [&](BundleLoad&) { ++completions; };
    EXPECT_FALSE(load->isDone()) << "completion happens in a frame, never inside the call";
    ASSERT_TRUE(StepUntilDone(engine, load));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(load->progress(), 1.f);
    ASSERT_TRUE(load->bundle()) << load->error();
    auto bundle = load->bundle();

    auto spriteLoad = bundle->LoadAssetAsync("Assets/UI/Icon.sprite", AssetType::Sprite);
    EXPECT_FALSE(spriteLoad->isDone());
    EXPECT_LT(spriteLoad->progress(), 1.f);
    ASSERT_TRUE(StepUntilDone(engine, spriteLoad));
    auto sprite = spriteLoad->Get<Sprite>();
    ASSERT_TRUE(sprite) << spriteLoad->error();
    ASSERT_TRUE(sprite->texture());
    EXPECT_EQ(sprite->texture()->width(), 4);
    // Loading the sprite directly returns the object the asynchronous load made, so both ways
    // share one set of live objects.
    EXPECT_EQ(bundle->LoadAsset<Sprite>("Assets/UI/Icon.sprite"), sprite);
    EXPECT_EQ(bundle->LoadAsset<Texture>("Assets/UI/Atlas.png"), sprite->texture());

    auto again = bundle->LoadAssetAsync("Assets/UI/Icon.sprite", AssetType::Sprite);
    ASSERT_TRUE(StepUntilDone(engine, again));
    EXPECT_EQ(again->asset(), sprite);

    // A wrong type does not fail at the call. The load finishes like any other, with no asset and
    // the reason in error().
    auto wrong = bundle->LoadAssetAsync("Assets/UI/Icon.sprite", AssetType::Texture);
    ASSERT_TRUE(StepUntilDone(engine, wrong));
    EXPECT_EQ(wrong->asset(), nullptr);
    EXPECT_NE(wrong->error().find("is a sprite, not a texture"), std::string::npos) << wrong->error();

    // Asking a running load for its result completes it at once.
    auto hurried = AssetBundle::LoadFromFileAsync(path);
    ASSERT_TRUE(hurried->bundle()) << hurried->error();
    EXPECT_TRUE(hurried->isDone());
    auto clipLoad = hurried->bundle()->LoadAssetAsync("Assets/Sound/Click.wav", AssetType::AudioClip);
    ASSERT_TRUE(clipLoad->Get<AudioClip>());
    EXPECT_TRUE(clipLoad->isDone());
    // Runs a few frames after loads that were completed early, so that work still pending for them
    // gets its turn. Nothing is compared; the frames only have to pass without trouble.
    for (int i = 0; i < 3; ++i) engine.Step(1.0 / 60);
}

TEST_F(AssetBundleTest, UnloadWhileAnObjectLoadsFailsThatLoad) {
    auto bundle = AssetBundle::LoadFromFile(WriteEverything("all.bundle"));
    ASSERT_TRUE(bundle);
    auto load = bundle->LoadAssetAsync("Assets/UI/Atlas.png", AssetType::Texture);
    // No frame runs between the start of the load and the unload, so the load is still open at
    // this point. It must then finish with an error that names the bundle, not stay undone
    // forever.
    bundle->Unload(true);
    ASSERT_TRUE(StepUntilDone(engine, load));
    EXPECT_EQ(load->asset(), nullptr);
    EXPECT_NE(load->error().find("all.bundle"), std::string::npos) << load->error();
}

TEST_F(AssetBundleTest, DamagedBundlesFailTheirLoadNamingTheFile) {
    BundleWriter w;
    AddEverything(w);
    std::string good, error;
    ASSERT_TRUE(w.Write(good, error));
    std::string badOffset = good;
    // A ZIP file without a comment ends in a 22-byte record, and byte 16 of that record is the
    // lowest byte of the central directory's offset. Flipping its bits sends the reader to the
    // wrong place while the rest of the file stays intact.
    badOffset[badOffset.size() - 22 + 16] = static_cast<char>(badOffset[badOffset.size() - 22 + 16] ^ 0x7F);
    // Wraps a list of objects in an otherwise valid index, so that each case using it is wrong in
    // just one respect.
    auto index = [](const std::string& objects) { return R"({"format": 1, "objects": )" + objects + "}"; };
    // Each case writes its own file through `make`; "missing" writes none. Errors in the index
    // give the place as a JSON path, such as /objects/0/type for the first object's type.
    struct Case {
        const char* file;
        std::function<void(const std::string&)> make;
        const char* message;
    } cases[] = {
        {"truncated", [&](auto& p) { dir.Write(p, good.substr(0, good.size() / 2)); }, "damaged bundle"},
        {"empty", [&](auto& p) { dir.Write(p, ""); }, "not an asset bundle"},
        {"garbage", [&](auto& p) { dir.Write(p, "not a zip at all"); }, "damaged bundle"},
        {"bad-directory", [&](auto& p) { dir.Write(p, badOffset); }, "damaged bundle"},
        {"no-index",
         [&](auto& p) {
             MakeZip(dir / p, {{"Assets/a.txt", "a"}});
         },
         "not an asset bundle (no index.json)"},
        {"index-not-json",
         [&](auto& p) {
             MakeZip(dir / p, {{"index.json", "{"}});
         },
         "damaged bundle index"},
        {"index-format",
         [&](auto& p) {
             MakeZip(dir / p, {{"index.json", R"({"format": 2, "objects": []})"}});
         },
         "damaged bundle index at /format"},
        {"index-type",
         [&](auto& p) {
             MakeZip(dir / p, {{"index.json", index(R"([{"name": "a", "type": "mesh"}])")}});
         },
         "damaged bundle index at /objects/0/type"},
        {"index-twice",
         [&](auto& p) {
             MakeZip(dir / p, {{"index.json",
                                index(R"([{"name": "a", "type": "text"}, {"name": "a", "type": "text"}])")}});
         },
         "\"a\" is listed twice"},
        {"index-scene",
         [&](auto& p) {
             MakeZip(dir / p, {{"index.json", index(R"([{"name": "a.txt", "type": "scene"}])")}});
         },
         "must end with \".scene\""},
        {"missing", [](auto&) {}, "cannot open file"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the log check at the end of the loop cannot be met by an
        // earlier case's message.
        log.Clear();
        c.make(c.file);
        std::string why;
        EXPECT_EQ(AssetBundle::LoadFromFile(dir / c.file, &why), nullptr) << c.file;
        EXPECT_NE(why.find(dir / c.file), std::string::npos) << why;
        EXPECT_NE(why.find(c.message), std::string::npos) << c.file << ": " << why;
        // The log must contain the same text that the caller receives through `why`.
        EXPECT_TRUE(log.Has(why));
    }
    auto async = AssetBundle::LoadFromFileAsync(dir / "truncated");
    ASSERT_TRUE(StepUntilDone(engine, async));
    EXPECT_EQ(async->bundle(), nullptr);
    EXPECT_NE(async->error().find(dir / "truncated"), std::string::npos) << async->error();
}

TEST_F(AssetBundleTest, AbsentOrDamagedEntriesFailOnlyTheirObjects) {
    const std::string png = Png(4, 3);
    // The index lists three objects but the archive holds only two of them, and the texture's
    // bytes are no image. The bundle itself must still open.
    MakeZip(dir / "partial", {{"index.json", R"({"format": 1, "objects": [
        {"name": "Assets/here.txt", "type": "text"}, {"name": "Assets/gone.txt", "type": "text"},
        {"name": "Assets/bad.png", "type": "texture"}]})"},
                              {"Assets/here.txt", "here"},
                              {"Assets/bad.png", "PNG? no"}});
    auto bundle = AssetBundle::LoadFromFile(dir / "partial");
    ASSERT_TRUE(bundle);
    // Contains answers from the index, so true does not promise that the object can be loaded.
    EXPECT_TRUE(bundle->Contains("Assets/gone.txt"));
    std::string error;
    EXPECT_EQ(bundle->LoadAsset("Assets/gone.txt", AssetType::Text, &error), nullptr);
    EXPECT_NE(error.find("partial: entry Assets/gone.txt is listed in the index but absent"),
              std::string::npos)
        << error;
    EXPECT_TRUE(log.Has(error));
    EXPECT_EQ(bundle->LoadAsset("Assets/bad.png", AssetType::Texture, &error), nullptr);
    EXPECT_NE(error.find("partial: Assets/bad.png: not a PNG or JPEG image"), std::string::npos) << error;
    auto gone = bundle->LoadAssetAsync("Assets/gone.txt", AssetType::Text);
    ASSERT_TRUE(StepUntilDone(engine, gone));
    EXPECT_NE(gone->error().find("absent"), std::string::npos) << gone->error();
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Assets/here.txt")->text(), "here");

    // A flipped byte inside a stored texture: the archive still opens, the entry's CRC check fails.
    BundleWriter w;
    ASSERT_TRUE(w.Add("Assets/UI/Atlas.png", AssetType::Texture, png, error));
    std::string bytes;
    ASSERT_TRUE(w.Write(bytes, error));
    // Finding the PNG in the bundle works only because textures are stored uncompressed; a
    // deflated entry would not contain its source bytes. The changed byte lies in the middle of
    // the image, away from the ZIP structures.
    const size_t at = bytes.find(png) + png.size() / 2;
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    auto flipped = AssetBundle::LoadFromMemory(bytes, "flipped.bundle");
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->LoadAsset("Assets/UI/Atlas.png", AssetType::Texture, &error), nullptr);
    EXPECT_NE(error.find("flipped.bundle: entry Assets/UI/Atlas.png is damaged"), std::string::npos) << error;
}

// The writer checks content when an object is added, so a mistake shows up at build time with the
// object's name. In the shortened sound case, 50 of 64 bytes are kept: the header promises 20 data
// bytes and only 6 follow.
TEST_F(AssetBundleTest, WriterRefusesObjectsTheLoaderCouldNotRead) {
    struct Case {
        const char* name;
        AssetType type;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"Assets/a.png", AssetType::Texture, "nope", "Assets/a.png: not a PNG or JPEG image"},
        {"Assets/a.wav", AssetType::AudioClip, "RIFF", "Assets/a.wav: not a RIFF/WAVE file"},
        {"Assets/a.wav", AssetType::AudioClip, Wav(1, 8000, 16, 10).substr(0, 50), "runs past the end"},
        {"Assets/a.sprite", AssetType::Sprite, R"({"rect": [0, 0, 1, 1]})",
         "needs a non-empty string \"texture\""},
        {"Assets/a.prefab", AssetType::NodeTemplate, R"({"children": 1})", "Assets/a.prefab: at /name"},
        {"Assets/a.txt", AssetType::Scene, kScene, "must end with \".scene\""},
        {"Assets/a.scene", AssetType::Scene, "{}", "needs a \"nodes\" array"},
        {"Assets/a.asset", AssetType::DataAsset, "[1, 2]", "a data asset must be a JSON object"},
        {"index.json", AssetType::Text, "x", "cannot name a bundle object"},
        {"", AssetType::Text, "x", "cannot name a bundle object"},
    };
    for (const auto& c : cases) {
        BundleWriter w;
        std::string error;
        EXPECT_FALSE(w.Add(c.name, c.type, c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A refused object must leave nothing behind in the writer.
        EXPECT_EQ(w.size(), 0u);
    }
    BundleWriter w;
    std::string error;
    ASSERT_TRUE(w.Add("Assets/a.txt", AssetType::Text, "1", error));
    // The name alone decides what counts as a duplicate; the differing content "2" does not
    // replace the first object.
    EXPECT_FALSE(w.Add("Assets/a.txt", AssetType::Text, "2", error));
    EXPECT_NE(error.find("added to the bundle twice"), std::string::npos);
}

}  // namespace
