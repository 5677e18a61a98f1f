// The sound manager over real bundles (OGG, WAV and FLAC clips packed by the content build) and the
// sound package mixing into memory, stepped under the manual clock in frames of 10 ms.
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include "../assets/content_fixture.h"
#include "../assets/package_fixture.h"
#include "../audio/tones.h"
#include "assets/asset.h"
#include "assets/initialize_versions.h"
#include "assets/loadable.h"
#include "assets/operation.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "audio/audio_system.h"
#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/stored_settings.h"
#include "framework/app_facade.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "resources/resource_mgr_ex.h"
#include "sound/lua_bindings.h"
#include "startup/lua_bindings.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using audio::AudioSystem;
using audio::Category;
using audio_test::Samples;
using audio_test::ToneWav;
using LuaFramework::SoundManager;

// Everything below the Sound folder goes into one bundle that ships with the app. The broken-clip
// test at the end packs with the same rules.
constexpr const char* kRules = R"({
  "manifest": "game", "version": 1, "appVersion": "1.0",
  "bundles": [
    {"name": "sound", "files": ["Assets/ResSource/Sound/**"], "builtin": true}
  ],
  "app": {"productName": "Demo", "firstScene": "Boot/Boot.scene"}
})";

// Tones of whole cycles per 10 ms window (see tests/audio).
struct Content {
    // gtest's ASSERT macros cannot be used in a constructor, so the result of the build is kept in
    // error and checked by SetUp.
    Content() {
        const std::string ogg = audio_test::Encode(ToneWav(400, 3), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        const std::map<std::string, std::string> files = {
            {"Assets/ResSource/Sound/bgm/town.ogg", ogg},
            {"Assets/ResSource/Sound/bgm/field.flac",
             audio_test::Encode(ToneWav(600, 3), SF_FORMAT_FLAC | SF_FORMAT_PCM_16)},
            {"Assets/ResSource/Sound/click.wav", ToneWav(1200, 0.3)},
            {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
            {"gameconfig.json", "{}"}};
        error = assets_test::BuildContent(dir / "content", kRules, files, dir / "out");
    }
    testing_support::TempDir dir;
    std::string error;
};

// Encoding and packing happen once, on the first call, and the tests share the result. The static
// object also keeps the temporary folder alive for later installs.
const Content& TheContent() {
    static const Content content;
    return content;
}

class SoundManagerTest : public ::testing::Test {
  protected:
    // Each test installs the shared package into its own sandbox. The settings are then read again
    // so that volumes held in memory from an earlier test do not leak into this one, and the audio
    // system is configured for memory output before Instance is first used here.
    void SetUp() override {
        ASSERT_EQ(TheContent().error, "");
        ASSERT_EQ(assets_test::InstallBuiltPackage(TheContent().dir / "out/app", sandbox, engine), "");
        engine::StoredSettings::Reload();
        AudioSystem::Configure(audio_test::Output(audio::OutputKind::Memory));
        AudioSystem::Instance().output().ClearCaptured();
    }
    // These are process-wide states that the fixture's destructor would not touch. Audio goes down
    // first, so nothing is playing from the clips when the assets are cleared.
    void TearDown() override {
        AudioSystem::Shutdown();
        Strata::Operation::ClearAll();
        Strata::Loadable::ClearAll();
        Strata::Versions::Reset();
        engine::StoredSettings::Reload();
        engine::Application::Reset();
    }

    // Engine loads read on worker threads in real time, so each frame also waits a millisecond.
    bool StepUntil(const std::function<bool()>& done) {
        // The limit is 10 s of real time rather than a number of frames, because loading does not
        // follow the manual clock.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine.Step(1.0 / 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The manager, after its first frame (which reads the stored volumes).
    SoundManager& Manager() {
        // Created on first use, so a test can write stored settings beforehand and have the first
        // frame pick them up. Clearing the capture afterwards makes that moment second 0 for the
        // time ranges given to out().
        if (!manager) {
            manager = engine.CreateNode("GameManager")->AddComponent<SoundManager>();
            engine.Step(0.01);
            system().output().ClearCaptured();
        }
        return *manager;
    }
    void Run(double seconds) {
        // Rounding matters because a product such as 0.29 * 100 comes out just below 29 and a
        // plain cast would lose a frame.
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 100)); i < n; ++i) engine.Step(0.01);
    }
    static AudioSystem& system() { return AudioSystem::Instance(); }
    Samples out() const { return Samples{system().output().captured()}; }
    // Returns 0 for an asset that is not in the cache, so "never loaded" and "unloaded again" look
    // the same.
    static int References(const std::string& path) {
        auto it = Strata::Asset::Cache().find(path);
        return it == Strata::Asset::Cache().end() ? 0 : it->second->referenceCount();
    }
    int MusicId() const { return system().lastMusicId(); }

    testing_support::LogCapture log;
    testing_support::TempDir sandbox;
    engine::Engine engine;
    // Not owned here: the component belongs to its node in the engine. A test that destroys it
    // must set this back to null, or Manager() would return a dead pointer.
    SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, StartsWithTheStoredVolumes) {
    // Written before the first call of Manager(), since the manager reads the stored volumes in
    // its first frame. The sound setting drives both the Sound and the UI category.
    engine::StoredSettings::SetFloat("Code/LuaFramework_Music", 0.25f);
    engine::StoredSettings::SetFloat("Code/LuaFramework_Sound", 0.75f);
    Manager();
    EXPECT_EQ(system().categoryVolume(Category::Music), 0.25f);
    EXPECT_EQ(system().categoryVolume(Category::Sound), 0.75f);
    EXPECT_EQ(system().categoryVolume(Category::UI), 0.75f);
}

TEST_F(SoundManagerTest, StoredValuesDefaultToAHalf) {
    EXPECT_EQ(Manager().GetMusicValue(), 0.5f);
    EXPECT_EQ(Manager().GetSoundValue(), 0.5f);
    Manager().SetMusicValue(0.3f);
    EXPECT_EQ(Manager().GetMusicValue(), 0.3f);
    EXPECT_EQ(system().categoryVolume(Category::Music), 0.5f);  // stored only
}

TEST_F(SoundManagerTest, VolumesAreClampedStoredAndApplied) {
    // Values below 0.001 become 0 and values above 0.999 become 1, while the two limits themselves
    // are kept: 0.0005 gives 0, 0.001 stays, 0.9995 gives 1. Anything outside 0 to 1, such as -3
    // or 7, ends at the nearer end.
    struct Case {
        float given, stored;
    } cases[] = {{0.0005f, 0}, {0.001f, 0.001f}, {0.4f, 0.4f}, {0.999f, 0.999f},
                 {0.9995f, 1}, {-3, 0},          {7, 1}};
    for (const Case& c : cases) {
        Manager().SetMusicVolume(c.given);
        EXPECT_EQ(Manager().GetMusicValue(), c.stored) << c.given;
        EXPECT_EQ(system().categoryVolume(Category::Music), c.stored) << c.given;
        Manager().SetSoundVolume(c.given);
        EXPECT_EQ(Manager().GetSoundValue(), c.stored) << c.given;
        EXPECT_EQ(system().categoryVolume(Category::UI), c.stored) << c.given;
    }
    engine::StoredSettings::Reload();  // stored on disk, not only in memory
    // The last case gave 7, stored as 1, and that is what must come back from disk.
    EXPECT_EQ(Manager().GetSoundValue(), 1.0f);
}

TEST_F(SoundManagerTest, VolumesThatAreNotNumbersAreRefusedNotStored) {
    Manager().SetMusicVolume(0.4f);
    Manager().SetSoundVolume(0.6f);
    // NaN needs its own check because comparisons with it are false, so clamping by comparison
    // alone could let it through. The earlier 0.4 and 0.6 must survive all three values.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        Manager().SetMusicVolume(bad);
        Manager().SetSoundVolume(bad);
        Manager().SetMusicValue(bad);
        Manager().SetSoundValue(bad);
        Manager().SetGlobalVolume(bad);
    }
    EXPECT_EQ(Manager().GetMusicValue(), 0.4f);
    EXPECT_EQ(Manager().GetSoundValue(), 0.6f);
    EXPECT_EQ(system().categoryVolume(Category::Music), 0.4f);
    EXPECT_EQ(system().globalVolume(), 1.0f);
    // SetMusicVolume gets NaN once in the loop; the infinities print differently and do not add to
    // this count.
    EXPECT_EQ(log.Count("SoundManager.SetMusicVolume: volume nan refused"), 1);
}

TEST_F(SoundManagerTest, SilencedMusicIsSilent) {
    Manager().SetMusicVolume(1);
    Manager().PlayMusic("Sound/bgm/town", 1, true, true);
    Run(0.3);
    EXPECT_GT(out().Rms(0.1, 0.3), 0.05);
    Manager().SetMusicVolume(0.0005f);
    Run(0.3);
    // Exactly 0 can be expected because 0.0005 is snapped to 0, not merely played very quietly.
    // The range starts 0.1 s after the change at 0.3 s.
    EXPECT_EQ(out().Rms(0.4, 0.6), 0);
}

TEST_F(SoundManagerTest, PlayMusicFadesInOverTwoSecondsAtTheMusicVolume) {
    Manager().PlayMusic("Sound/bgm/town");
    const auto music = system().Find(MusicId());
    ASSERT_TRUE(music);
    EXPECT_EQ(music->volume, 0.5f);  // the global music volume
    EXPECT_TRUE(music->loop);
    Run(2.5);
    // Compares the loudness window by window during the fade and allows a dip of 0.001. The last
    // window must already be near the steady level measured after the two seconds.
    const std::vector<double> rising = out().Windows(0, 2);
    for (size_t i = 1; i < rising.size(); ++i) EXPECT_GE(rising[i], rising[i - 1] - 1e-3) << "window " << i;
    EXPECT_NEAR(rising.back(), out().Rms(2.1, 2.5), 0.01);
}

TEST_F(SoundManagerTest, SetMusicVolumeHalvesThePlayingMusic) {
    Manager().SetMusicVolume(1);
    Manager().PlayMusic("Sound/bgm/town", 1, true, true);
    Run(0.5);
    const double before = out().Rms(0.1, 0.5);
    Manager().SetMusicVolume(0.5);
    Run(0.5);
    // Comparing with the level before the change keeps the result independent of how loud the
    // encoded clip is.
    EXPECT_NEAR(out().Rms(0.6, 1.0) / before, 0.5, 0.01);
}

TEST_F(SoundManagerTest, MusicVolumeIsCappedAtTheGlobalMusicVolume) {
    Manager().SetMusicVolume(1);
    Manager().PlayMusic("Sound/bgm/town", 1, true, true);
    Run(0.5);
    const double full = out().Rms(0.1, 0.5);
    Manager().SetMusicVolume(0.5);
    // The requested 0.9 lies above the global 0.5, so the music's own volume becomes 0.5. The
    // ratio measured below also requires that the first play, started at volume 1, is not still
    // heard on top.
    Manager().PlayMusic("Sound/bgm/town", 0.9f, true, true);
    EXPECT_EQ(system().Find(MusicId())->volume, 0.5f);
    Run(0.5);
    // Heard: its volume 0.5 under the global music volume 0.5.
    EXPECT_NEAR(out().Rms(0.6, 1.0) / full, 0.25, 0.01);
}

TEST_F(SoundManagerTest, StopMusicWithAnyPathFadesAllMusicOutOverItsTime) {
    Manager().SetMusicVolume(1);
    Manager().PlayMusic("Sound/bgm/town", 1, true, true);
    Manager().PlaySound("Sound/click.wav", true);
    Run(0.5);
    // The path matches nothing, yet the music fades: at 0.5 s it still counts as playing, at 1.1 s
    // it is gone. The looping click shows that other categories are left alone.
    SoundManager::StopMusic("no/such/path", 1);
    Run(0.5);
    EXPECT_EQ(system().playingCount(Category::Music), 1);
    Run(0.6);
    EXPECT_EQ(system().playingCount(Category::Music), 0);
    EXPECT_EQ(system().playingCount(Category::Sound), 1);
}

TEST_F(SoundManagerTest, NextMusicTwiceWithOnePathStartsItOnceAndAgainAfterAStop) {
    Manager().NextMusic("Sound/bgm/field.flac", false);
    Run(0.5);
    // Asking again for the pending path must not restart the delay. Counted from the first call
    // the music starts at 1 s and is there at 1.1 s; counted from this one it would start only at
    // 1.5 s and MusicId() would still be 0.
    Manager().NextMusic("Sound/bgm/field.flac", false);
    EXPECT_EQ(system().playingCount(Category::Music), 0);  // the delay of 1 s
    Run(0.6);
    const int first = MusicId();
    ASSERT_NE(first, 0);
    Manager().NextMusic("Sound/bgm/field.flac", false);
    Run(1.5);
    EXPECT_EQ(MusicId(), first);
    EXPECT_EQ(system().playingCount(Category::Music), 1);

    SoundManager::StopAllMusic();
    Manager().NextMusic("Sound/bgm/field.flac", false);  // stopped since: it plays again
    Run(1.1);
    // Both checks are needed, since an id of 0, meaning no music, would also differ from the first
    // id.
    EXPECT_NE(MusicId(), 0);
    EXPECT_NE(MusicId(), first);
}

TEST_F(SoundManagerTest, NextMusicStopsTheCurrentMusicOverNextTime) {
    Manager().PlayMusic("Sound/bgm/town", 1, true, true);
    // nextTime is the fade-out of the current music and separate from the 1 s delay before the
    // next. At 0.6 s the old music has ended and the new one has not begun, so nothing plays; at
    // 1.1 s the new one does.
    Manager().nextTime = 0.5f;
    Manager().NextMusic("Sound/bgm/field.flac", false);
    EXPECT_TRUE(system().Find(MusicId())->stopping);
    Run(0.6);
    EXPECT_EQ(system().playingCount(Category::Music), 0);
    Run(0.5);
    // The clip is named by its full asset path, although it was asked for by a path relative to
    // the resource folder.
    EXPECT_EQ(system().Find(MusicId())->clipName, "Assets/ResSource/Sound/bgm/field.flac");
}

TEST_F(SoundManagerTest, PlayUIChecksTheUIVolumeOnlyWithoutArguments) {
    // This also sets the UI volume to 0. The call with only a path then returns before loading, so
    // no clip is cached and no reference taken, while the call with a second argument plays
    // regardless.
    Manager().SetSoundVolume(0);
    Manager().PlayUI("Sound/click.wav");
    EXPECT_EQ(Manager().cachedClipCount(), 0u);
    EXPECT_EQ(References("Assets/ResSource/Sound/click.wav"), 0);
    EXPECT_EQ(system().playingCount(), 0);
    Manager().PlayUI("Sound/click.wav", false);
    EXPECT_EQ(system().playingCount(Category::UI), 1);
    Manager().SetSoundVolume(1);
    Manager().PlayUI("Sound/click.wav");
    // No frame runs between the calls, so the first click has not ended and both are counted.
    EXPECT_EQ(system().playingCount(Category::UI), 2);
}

TEST_F(SoundManagerTest, UISoundsPlayOnAcrossSceneLoadsSoundsDoNot) {
    Manager().PlayUI("Sound/click.wav", true);
    Manager().PlaySound("Sound/click.wav", true);
    engine.SetActiveScene(engine.BeginScene());
    // Only 50 ms pass, less than the 0.3 s click lasts, so a missing sound was stopped by the
    // scene change and did not simply end.
    Run(0.05);
    EXPECT_EQ(system().playingCount(Category::UI), 1);
    EXPECT_EQ(system().playingCount(Category::Sound), 0);
}

TEST_F(SoundManagerTest, MissingClipsWarnAndPlayNothing) {
    Manager().PlaySound("Sound/none");
    EXPECT_EQ(log.Count("找不到音频文件:Sound/none"), 1);
    Manager().PlayUI("Sound/none", false);
    EXPECT_EQ(log.Count("-------AudioClip null return Sound/none"), 1);
    Manager().PlayMusic("Sound/none");
    EXPECT_EQ(system().playingCount(), 0);
}

TEST_F(SoundManagerTest, TheCacheHoldsOneReferenceWhileTheAssetIsLoaded) {
    const std::string path = "Assets/ResSource/Sound/bgm/town.ogg";
    auto clip = Manager().LoadAudioClip("Sound/bgm/town");
    ASSERT_TRUE(clip);
    // A second load returns the cached clip and takes no further reference; the count stays at 1.
    EXPECT_EQ(Manager().LoadAudioClip("Sound/bgm/town"), clip);
    EXPECT_EQ(References(path), 1);
    // Someone else gives the cache's reference back and the asset system unloads the clip.
    Strata::Asset::Cache().at(path)->Release();
    // Unloading happens in later frames, not within Release, so the engine has to step until the
    // clip reports it.
    ASSERT_TRUE(StepUntil([&] { return !clip->isLoaded(); }));
    auto again = Manager().LoadAudioClip("Sound/bgm/town");
    ASSERT_TRUE(again);
    // The manager must notice that its cached clip is unloaded and load the path anew, again with
    // one reference, instead of handing out the dead clip.
    EXPECT_NE(again, clip);
    EXPECT_TRUE(again->isLoaded());
    EXPECT_EQ(References(path), 1);
    // Destroying the manager has to give back the one reference its cache holds, or the asset
    // would stay loaded for good.
    engine.DestroyImmediate(manager);
    manager = nullptr;
    EXPECT_EQ(References(path), 0);
}

TEST_F(SoundManagerTest, PositionedSoundsFollowTheirNode) {
    engine::Node* bell = engine.CreateNode("Bell");
    // Two units to the left, so channel 0 must be clearly louder than channel 1, here more than
    // twice.
    bell->localPosition = {-2, 0, 0};
    Manager().SetSoundVolume(1);
    Manager().PlaySound("Sound/bgm/town", true, 1, bell);
    Run(0.3);
    EXPECT_GT(out().Rms(0.1, 0.3, 0), 2 * out().Rms(0.1, 0.3, 1));
}

TEST_F(SoundManagerTest, PauseAndResumePerCategory) {
    Manager().PlayMusic("Sound/bgm/town", 1, true, true);
    Manager().PlaySound("Sound/click.wav", true);
    Manager().PauseAllSounds();
    // Ids are handed out in sequence across the categories, so the sound started right after the
    // music is MusicId() + 1. Starting anything between the two would break these checks.
    EXPECT_TRUE(system().Find(MusicId() + 1)->paused);
    EXPECT_FALSE(system().Find(MusicId())->paused);
    Manager().PauseAll();
    EXPECT_TRUE(system().Find(MusicId())->paused);
    Manager().ResumeAllMusic();
    EXPECT_FALSE(system().Find(MusicId())->paused);
    Manager().ResumeAll();
    EXPECT_FALSE(system().Find(MusicId() + 1)->paused);
    Manager().StopLastMusic();
    EXPECT_EQ(system().playingCount(Category::Music), 0);
    Manager().StopAll();
    EXPECT_EQ(system().playingCount(), 0);
}

TEST_F(SoundManagerTest, ScriptsReachTheManagerThroughGetSoundManager) {
    // The facade is a singleton, so it is reset before the test and again at its end; otherwise
    // another test could find a manager whose engine is gone.
    host::AppFacade::Reset();
    engine.CreateNode("GameManager");
    ASSERT_TRUE(host::AppFacade::Instance().AddManager<SoundManager>("SoundManager"));
    // The first frame reads the stored volumes, so it has to pass before the script sets its own.
    engine.Step(0.01);
    lua::State state;
    host::RegisterStartupBindings(state);
    LuaFramework::RegisterSoundBindings(state);
    ASSERT_TRUE(state.Start());
    ASSERT_TRUE(state.DoString(R"lua(
        local sm = GetSoundManager()
        sm:SetMusicVolume(0.8)
        sm:PlayMusic("Sound/bgm/town", 1, true, true, 0.5, 0.5)
        sm:PlayUI("Sound/click.wav")
        sm:PlaySound("Sound/click.wav", false, 0.5)
        LuaFramework.SoundManager.StopSound("", 0)
        LuaFramework.SoundManager.StopAllMusic(true)
        music = sm:GetMusicValue()
    )lua"))
        << (log.lines().empty() ? "" : log.lines().back().message);
    // The volume goes through a float on its way back to Lua, so the script sees about 0.80000001
    // rather than 0.8. It is compared as a float for that reason.
    EXPECT_FLOAT_EQ(static_cast<float>(lua_test::Eval(state, "music")->number().value_or(0)), 0.8f);
    EXPECT_EQ(system().playingCount(Category::UI), 1);
    EXPECT_EQ(system().playingCount(Category::Sound), 0);
    // StopAllMusic(true) fades instead of cutting: the music can still be found but is marked as
    // stopping. StopSound with 0 removed the sound at once and left the UI click playing.
    EXPECT_TRUE(system().Find(system().lastMusicId())->stopping);
    host::AppFacade::Reset();
}

TEST(SoundContent, ThePackRefusesAClipItCannotDecodeNamingTheFile) {
    // Uses its own folder instead of the shared content, because this build is meant to fail. The
    // clip is an OGG file cut in half, so it has to be refused when packing, before a player could
    // ever load it.
    testing_support::TempDir dir;
    const std::string ogg = audio_test::Encode(ToneWav(400, 1), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    const std::map<std::string, std::string> files = {
        {"Assets/ResSource/Sound/cut.ogg", ogg.substr(0, ogg.size() / 2)},
        {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
        {"gameconfig.json", "{}"}};
    const std::string error = assets_test::BuildContent(dir / "content", kRules, files, dir / "out");
    EXPECT_NE(error.find("Assets/ResSource/Sound/cut.ogg: not a sound the host can play"), std::string::npos)
        << error;
}

}  // namespace
