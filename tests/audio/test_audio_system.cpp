// The sound package through the loopback device: every test renders the mix into memory in step with the
// engine's manual clock (frames of 10 ms) and measures the samples.
#include "audio/audio_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/tones.h"
#include "engine/engine.h"
#include "support/log_capture.h"

namespace {

using audio::AudioSystem;
using audio::Category;
using audio::PlayOptions;
using audio_test::MakeClip;
using audio_test::Opt;
using audio_test::Samples;
using audio_test::ToneWav;

// Tones of whole cycles per 10 ms window, so the windows' RMS of a mix of them adds up as squares.
class AudioSystemTest : public ::testing::Test {
  protected:
    // The memory output is configured before the instance is fetched. The fixture's members
    // already exist by then, so the engine is there before the audio system is.
    void SetUp() override {
        AudioSystem::Configure(audio_test::Output(audio::OutputKind::Memory));
        system = &AudioSystem::Instance();
    }
    // Runs before the fixture's members are destroyed, so the audio system shuts down while the
    // engine and the clips are still alive. It also keeps one test's audio out of the next.
    void TearDown() override { AudioSystem::Shutdown(); }

    // Runs frames of 10 ms for `seconds`.
    void Run(double seconds) {
        // Rounding matters because a product such as 0.29 * 100 comes out just below 29, and plain
        // truncation would lose a frame.
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 100)); i < n; ++i) engine.Step(0.01);
    }
    double Now() const { return double(out().frames()) / Samples::kRate; }
    // Wraps what has been captured up to this call, so it has to be called again after each Run.
    // The times given to its methods are seconds since the start of the capture.
    Samples out() const { return Samples{system->output().captured()}; }

    // Declared first, so it is created before the engine and destroyed after it, and can catch
    // messages from the engine's whole life.
    testing_support::LogCapture log;
    engine::Engine engine;
    // Not owned; valid between SetUp and TearDown.
    AudioSystem* system = nullptr;
    // 400 Hz makes 4 whole cycles in a 10 ms window and 1200 Hz makes 12. Both clips last 4
    // seconds, so a test that runs longer has to loop them.
    std::shared_ptr<engine::AudioClip> tone = MakeClip("Assets/tone.wav", ToneWav(400, 4));
    std::shared_ptr<engine::AudioClip> high = MakeClip("Assets/high.wav", ToneWav(1200, 4));
};

TEST_F(AudioSystemTest, MixesWithTheClockIntoMemory) {
    Run(0.5);
    // Half a second at 48000 frames per second. Silence is rendered and captured as well, so
    // positions in the capture match the engine's time even before anything plays.
    EXPECT_EQ(out().frames(), 24000u);
    EXPECT_EQ(out().Rms(0, 0.5), 0);
    ASSERT_GT(system->Play(Category::Sound, tone, {}), 0);
    Run(0.5);
    EXPECT_GT(out().Rms(0.5, 1.0), 0.1);
}

TEST_F(AudioSystemTest, FadeInRisesMonotonicallyToTheVolume) {
    system->Play(Category::Music, tone, Opt().Volume(0.8f).Loop().FadeIn(2));
    Run(3);
    const std::vector<double> rising = out().Windows(0, 2);
    // A fade of 2 seconds in windows of 10 ms.
    ASSERT_EQ(rising.size(), 200u);
    EXPECT_LT(rising.front(), 0.02);
    // The small allowance absorbs measuring noise between neighbouring windows; a real step down
    // would exceed it.
    for (size_t i = 1; i < rising.size(); ++i) EXPECT_GE(rising[i], rising[i - 1] - 1e-3) << "window " << i;
    const double full = out().Rms(2.2, 3);
    // The last window still lies inside the ramp and is slightly quieter than the full volume,
    // hence the margin of 3 percent.
    EXPECT_NEAR(rising.back(), full, full * 0.03);
}

TEST_F(AudioSystemTest, FadesRunOnRealTimeUnlessAskedForGameTime) {
    engine.clock().timeScale = 0;  // the game is paused
    Opt onGameTime = Opt().Loop().FadeIn(1);
    onGameTime.fadeOnGameTime = true;
    const int real = system->Play(Category::Music, tone, Opt().Loop().Persist().FadeIn(1));
    const int game = system->Play(Category::Sound, high, onGameTime);
    Run(1.1);
    // 1.1 seconds have passed for a fade of 1 second. The exact comparison also shows that the
    // fade stops at 1 instead of running past it.
    EXPECT_EQ(system->Find(real)->fade, 1.0f);
    // With the time scale at 0 no game time has passed, so this fade has not moved at all.
    EXPECT_EQ(system->Find(game)->fade, 0.0f);
    engine.clock().timeScale = 1;
    Run(0.5);
    // Half a second of game time in a fade of 1 second; the margin equals two frames.
    EXPECT_NEAR(system->Find(game)->fade, 0.5f, 0.02f);
}

TEST_F(AudioSystemTest, CategoryVolumeScalesWhatIsPlaying) {
    system->Play(Category::Music, tone, Opt().Loop());
    Run(0.5);
    // Measuring starts 0.1 seconds after each change, here and below, to keep the transition out
    // of the average.
    const double before = out().Rms(0.1, 0.5);
    system->SetCategoryVolume(Category::Music, 0.5f);
    Run(0.5);
    EXPECT_NEAR(out().Rms(0.6, 1.0) / before, 0.5, 0.01);
    system->SetGlobalVolume(0.5f);
    Run(0.5);
    // The two volumes multiply: 0.5 for the category times 0.5 overall leaves a quarter of the
    // first level.
    EXPECT_NEAR(out().Rms(1.1, 1.5) / before, 0.25, 0.01);
}

TEST_F(AudioSystemTest, PausingSoundsLeavesTheMusicPlaying) {
    system->Play(Category::Music, tone, Opt().Loop());
    Run(0.5);
    const double music = out().Rms(0.1, 0.5);
    system->Play(Category::Sound, high, Opt().Loop());
    Run(0.5);
    const double both = out().Rms(0.6, 1.0);
    // Two equally loud tones of different pitch add as squares, giving about 1.41 times the level
    // of one, so 1.3 is a threshold that one tone alone cannot reach.
    EXPECT_GT(both, music * 1.3);
    system->Pause(Category::Sound);
    Run(0.5);
    EXPECT_NEAR(out().Rms(1.1, 1.5), music, music * 0.02);
    system->Resume(Category::Sound);
    Run(0.5);
    // The resumed sound must return at its former level, on top of music that was never
    // interrupted.
    EXPECT_NEAR(out().Rms(1.6, 2.0), both, both * 0.02);
    system->PauseAll();
    Run(0.5);
    EXPECT_LT(out().Rms(2.1, 2.5), 1e-4);
    EXPECT_EQ(system->playingCount(), 2);  // paused audio is kept
}

TEST_F(AudioSystemTest, PitchTwoHalvesThePeriod) {
    system->Play(Category::Sound, tone, Opt().Loop());
    Run(1);
    const int normal = out().ZeroCrossings(0.1, 0.9);
    // The pitch acts on audio that is already playing; nothing is started again.
    system->SetPitch(2);
    Run(1);
    const int doubled = out().ZeroCrossings(1.1, 1.9);
    // A sine crosses zero twice per cycle: 0.8 seconds of 400 Hz give 640 crossings, and about
    // 1280 at double pitch.
    EXPECT_NEAR(normal, 0.8 * 400 * 2, 4);
    EXPECT_NEAR(doubled, 2.0 * normal, 6);
    // A refused pitch leaves the former value of 2 in force.
    system->SetPitch(0);  // refused
    EXPECT_EQ(system->pitch(), 2);
    EXPECT_TRUE(log.Has("audio: pitch 0.000000 refused"));
}

TEST_F(AudioSystemTest, APositionedSoundToTheLeftIsLouderOnTheLeft) {
    engine::Node* listener = engine.CreateNode("Listener");
    // Only the offset between the nodes matters: the bell at 8 is 2 to the left of the listener at
    // 10, and later, at 12, it is 2 to the right. Channel 0 is left and channel 1 is right.
    listener->localPosition = {10, 0, 0};
    engine::Node* bell = engine.CreateNode("Bell");
    bell->localPosition = {8, 0, 0};
    system->SetListener(listener);
    system->Play(Category::Sound, tone, Opt().Loop().At(bell));
    Run(0.5);
    const double left = out().Rms(0.1, 0.5, 0), right = out().Rms(0.1, 0.5, 1);
    EXPECT_GT(left, 2 * right);
    bell->localPosition = {12, 0, 0};  // the sound follows its node to the right
    Run(0.5);
    EXPECT_GT(out().Rms(0.6, 1.0, 1), 2 * out().Rms(0.6, 1.0, 0));
}

TEST_F(AudioSystemTest, StoppingACategoryFadesItOut) {
    system->Play(Category::Music, tone, Opt().Loop());
    system->Play(Category::Sound, high, Opt().Loop());
    Run(0.5);
    // A given time replaces the audio's own fade-out. The fade starts at 0.5 seconds and so fills
    // exactly the windows from 0.5 to 1.5 checked below.
    system->StopCategory(Category::Music, 1.0f);
    Run(1.5);
    const std::vector<double> falling = out().Windows(0.5, 1.5);
    // The sound keeps playing at a steady level, so the mix falls towards that level and not to
    // silence.
    for (size_t i = 1; i < falling.size(); ++i) EXPECT_LE(falling[i], falling[i - 1] + 1e-3) << i;
    EXPECT_EQ(system->playingCount(Category::Music), 0);
    EXPECT_EQ(system->playingCount(Category::Sound), 1);
    system->StopCategory(Category::Sound, std::nullopt);  // its own fade-out: none, so at once
    // No frame is run in between: a stop without a fade removes the audio within the call.
    EXPECT_EQ(system->playingCount(), 0);
}

TEST_F(AudioSystemTest, ANewMusicFadesTheCurrentOneOutAndBecomesTheLast) {
    // The fade-out set here is what the first music uses when the second one starts; no explicit
    // Stop is needed.
    const int first = system->Play(Category::Music, tone, Opt().Loop().FadeOut(1));
    EXPECT_EQ(system->lastMusicId(), first);
    const int second = system->Play(Category::Music, high, Opt().Loop());
    EXPECT_EQ(system->lastMusicId(), second);
    // Both pieces exist side by side during the cross-fade. Find yields nothing once the fade is
    // over, so ids have to be looked up again after each Run.
    ASSERT_TRUE(system->Find(first));
    EXPECT_TRUE(system->Find(first)->stopping);
    Run(1.1);
    EXPECT_FALSE(system->Find(first));
    EXPECT_TRUE(system->Stop(second, 0.5f));
    EXPECT_TRUE(system->Find(second)->stopping);
    EXPECT_EQ(system->lastMusicId(), second);  // until it has faded out
    Run(0.6);
    // Zero means that there is no current music. It cannot be mistaken for a playing id, since
    // Play returns 0 only when nothing was started.
    EXPECT_EQ(system->lastMusicId(), 0);
    // Stopping an id that has already ended is harmless and reports false.
    EXPECT_FALSE(system->Stop(second, 0));
}

TEST_F(AudioSystemTest, AudioEndsWithItsClipAndFreesItsVoice) {
    auto shortClip = MakeClip("Assets/short.wav", ToneWav(441, 0.2));
    system->Play(Category::UI, shortClip, {});
    // The clip lasts 0.2 seconds and does not loop: at 0.15 it is still counted, at 0.35 it is
    // gone.
    Run(0.15);
    EXPECT_EQ(system->playingCount(), 1);
    Run(0.2);
    EXPECT_EQ(system->playingCount(), 0);
}

TEST_F(AudioSystemTest, DamagedOrTruncatedDataLogsAndPlaysNothing) {
    std::string ogg = audio_test::Encode(ToneWav(441, 1), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    // Encode returns an empty string when the format cannot be written, and cutting that would
    // test nothing.
    ASSERT_FALSE(ogg.empty());
    // One case has no recognisable header at all; the other starts as a proper Ogg file and breaks
    // off after a third.
    const std::pair<const char*, std::string> cases[] = {
        {"Assets/noise.ogg", std::string(4000, 'x')},
        {"Assets/cut.ogg", ogg.substr(0, ogg.size() / 3)},
    };
    for (const auto& [name, bytes] : cases) {
        // The format is filled in by hand and not read from the bytes, so the clip looks usable
        // and the refusal has to come from decoding.
        engine::AudioClip::Format format{1, 48000, 16, 48000, 1.0};
        auto clip = std::make_shared<engine::AudioClip>(name, bytes, format);
        EXPECT_EQ(system->Play(Category::Sound, clip, {}), 0) << name;
        EXPECT_TRUE(log.Has(std::string("audio: cannot play ") + name)) << name;
    }
    Run(0.3);
    EXPECT_EQ(out().Rms(0, 0.3), 0);
}

TEST_F(AudioSystemTest, AnUnloadedClipStopsPlayingAndLeavesTheCache) {
    system->Play(Category::Sound, tone, Opt().Loop());
    Run(0.1);
    EXPECT_EQ(system->decodedClipCount(), 1u);
    tone->Unload();
    // The unloaded clip is checked after a further frame, by which time both its playback and its
    // decoded samples must be gone.
    Run(0.1);
    EXPECT_EQ(system->playingCount(), 0);
    EXPECT_EQ(system->decodedClipCount(), 0u);
    EXPECT_EQ(system->Play(Category::Sound, tone, {}), 0);
}

TEST_F(AudioSystemTest, EachClipIsDecodedOnce) {
    for (int i = 0; i < 5; ++i) system->Play(Category::Sound, tone, {});
    // Five playbacks run at once but share one set of decoded samples.
    EXPECT_EQ(system->playingCount(), 5);
    EXPECT_EQ(system->decodedClipCount(), 1u);
}

TEST_F(AudioSystemTest, LongClipsStreamWithoutGaps) {
    // 12 seconds is chosen to exceed kStreamSeconds; the ASSERT below stops the test if that limit
    // is ever raised past the clip.
    auto longClip = MakeClip("Assets/long.ogg", audio_test::Encode(ToneWav(441, 12, 0.5, 22050),
                                                                   SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    ASSERT_GT(longClip->length(), AudioSystem::kStreamSeconds);
    const int id = system->Play(Category::Music, longClip, Opt().Loop());
    ASSERT_TRUE(system->Find(id));
    EXPECT_TRUE(system->Find(id)->streamed);
    // Streamed clips do not enter the cache of decoded clips.
    EXPECT_EQ(system->decodedClipCount(), 0u);
    Run(3);
    const auto windows = out().Windows(0.05, 3);
    // A gap would leave a window close to silence and pull the minimum down. 441 Hz has no whole
    // number of cycles in 10 ms, so the windows differ a little anyway and only half of the
    // maximum is demanded.
    EXPECT_GT(*std::min_element(windows.begin(), windows.end()),
              0.5 * *std::max_element(windows.begin(), windows.end()));
    engine.Step(2);  // one long frame: the stream refills between the mixer's slices
    EXPECT_GT(out().Rms(3, 5), 0.1);
    const auto after = out().Windows(3, 5);
    // The average over 2 seconds could hide a gap of a few milliseconds; the quietest single
    // window cannot.
    EXPECT_GT(*std::min_element(after.begin(), after.end()), 0.1);
}

TEST_F(AudioSystemTest, AudioThatDoesNotPersistStopsWithItsScene) {
    system->Play(Category::Music, tone, Opt().Loop().Persist());
    system->Play(Category::Sound, high, Opt().Loop());
    Run(0.1);
    // Changing the active scene ends the sound, while the music survives because it was started
    // with Persist.
    engine.SetActiveScene(engine.BeginScene());
    Run(0.1);
    EXPECT_EQ(system->playingCount(Category::Music), 1);
    EXPECT_EQ(system->playingCount(Category::Sound), 0);
}

TEST_F(AudioSystemTest, VolumesThatAreNotNumbersAreRefused) {
    // A valid value different from the default comes first, so the check can tell a refused NaN
    // from a reset. The overall volume was never set validly and must still be 1.
    system->SetCategoryVolume(Category::Music, 0.3f);
    system->SetCategoryVolume(Category::Music, NAN);
    system->SetGlobalVolume(INFINITY);
    system->SetGlobalVolume(-1);
    EXPECT_EQ(system->categoryVolume(Category::Music), 0.3f);
    EXPECT_EQ(system->globalVolume(), 1.0f);
}

// The parameter is a name and a libsndfile format code; code 0 means that the WAV bytes are used
// as they are.
class AudioFormatsTest : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(AudioFormatsTest, DecodesWhatTheClipReaderReads) {
    const auto [name, format] = GetParam();
    const std::string wav = ToneWav(441, 0.5, 0.5, 44100, 2);
    const std::string bytes = format ? audio_test::Encode(wav, format) : wav;
    // Which formats can be written depends on how libsndfile was built, so a missing encoder skips
    // the case and does not fail it.
    if (bytes.empty()) GTEST_SKIP() << "this libsndfile cannot write " << name;
    engine::AudioClip::Format info;
    std::string error;
    ASSERT_TRUE(audio::ReadClipFormat(bytes, info, error)) << name << ": " << error;
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frequency, 44100);
    audio::Pcm pcm;
    ASSERT_TRUE(audio::DecodeAll(bytes, pcm, error)) << name << ": " << error;
    // 0.5 seconds at 44100 make 22050 frames. The margin is slightly more than one MP3 frame of
    // 1152 samples.
    EXPECT_NEAR(double(pcm.frames()), 22050, 1200) << name;  // MP3 adds encoder padding
}

// The last argument names each case after its format. GoogleTest accepts only letters, digits and
// underscores there, so new names must keep to these.
INSTANTIATE_TEST_SUITE_P(Formats, AudioFormatsTest,
                         ::testing::Values(std::pair<const char*, int>{"wav", 0},
                                           std::pair{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                           std::pair{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                           std::pair{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(AudioClipReader, BundlesTakeEveryDecodedFormatOnceInstalled) {
    const std::string ogg = audio_test::Encode(ToneWav(441, 0.5), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    std::string error;
    // Has to come before DecodeAsset, which is expected to handle Ogg data once this reader is in
    // place.
    audio::InstallClipReader();
    auto clip = engine::DecodeAsset("Assets/a.ogg", engine::AssetType::AudioClip, ogg, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_NEAR(std::static_pointer_cast<engine::AudioClip>(clip)->length(), 0.5, 0.01);
    // The data begins with the Ogg signature but holds no stream, so recognising the signature
    // alone is not enough. The error must name the asset that failed.
    EXPECT_FALSE(
        engine::DecodeAsset("Assets/b.ogg", engine::AssetType::AudioClip, "OggS and nothing", error));
    EXPECT_NE(error.find("Assets/b.ogg"), std::string::npos);
}

}  // namespace
