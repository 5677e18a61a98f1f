// The outputs that mix with the clock: the WAV file and the null output.
#include "audio/output.h"

#include <gtest/gtest.h>

#include "audio/audio_system.h"
#include "audio/tones.h"
#include "engine/engine.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using audio::AudioSystem;
using audio::Category;

// The clock sets the file's length: 150 steps of 0.01 s make 1.5 s, which at 48000 Hz is 72000
// frames. The clip lasts one second, so the tone fills the first 48000 frames and the rest must be
// zero.
TEST(AudioOutput, WritesTheMixIntoAWavFileInStepWithTheClock) {
    testing_support::TempDir dir;
    testing_support::LogCapture log;
    engine::Engine engine;
    AudioSystem::Configure(audio_test::Output(audio::OutputKind::WavFile, dir / "mix.wav"));
    AudioSystem::Instance().Play(Category::Sound,
                                 audio_test::MakeClip("Assets/t.wav", audio_test::ToneWav(441, 1)), {});
    for (int i = 0; i < 150; ++i) engine.Step(0.01);
    // The file is read back only after Shutdown has reported success, since the header checked
    // below must carry the final length.
    ASSERT_TRUE(AudioSystem::Shutdown());
    const std::string wav = audio_test::ReadBytes(dir / "mix.wav");
    engine::AudioClip::Format format;
    std::string error;
    ASSERT_TRUE(engine::ParseWavHeader(wav, format, error)) << error;
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.frequency, 48000);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.samples, 72000);
    audio::Pcm pcm;
    ASSERT_TRUE(audio::DecodeAll(wav, pcm, error)) << error;
    // RMS over a range of frames, with full scale as 1. The samples are interleaved stereo, so
    // frame n starts at index 2n.
    auto level = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from * 2; i < to * 2; ++i) sum += double(pcm.samples[i]) * pcm.samples[i];
        return std::sqrt(sum / double((to - from) * 2)) / 32767;
    };
    // A sine of amplitude 0.5 has an RMS near 0.35, so 0.1 leaves room for a gain in the mix. The
    // window, 0.1 s to 0.9 s, keeps clear of both ends of the tone.
    EXPECT_GT(level(4800, 43200), 0.1);  // the tone's second
    EXPECT_EQ(level(50000, 72000), 0);   // then silence
}

// The failure comes out as a 0 from Play and a line in the log, not as an exception.
TEST(AudioOutput, AnUnwritableWavFileIsAnError) {
    testing_support::LogCapture log;
    engine::Engine engine;
    AudioSystem::Configure(audio_test::Output(audio::OutputKind::WavFile, "/nonexistent-folder/mix.wav"));
    EXPECT_EQ(AudioSystem::Instance().Play(
                  Category::Sound, audio_test::MakeClip("Assets/t.wav", audio_test::ToneWav(441, 1)), {}),
              0);
    EXPECT_TRUE(log.Has("audio: cannot open the output: cannot write /nonexistent-folder/mix.wav"));
    AudioSystem::Shutdown();
}

TEST(AudioOutput, TheNullOutputAdvancesPlaybackWithTheClock) {
    testing_support::LogCapture log;
    engine::Engine engine;
    AudioSystem::Configure(audio_test::Output(audio::OutputKind::Null));
    AudioSystem& system = AudioSystem::Instance();
    EXPECT_EQ(system.output().description(), "null");
    system.Play(Category::Sound, audio_test::MakeClip("Assets/t.wav", audio_test::ToneWav(441, 0.5)), {});
    // At 0.4 s the clip of 0.5 s still counts as playing; 20 more steps reach 0.6 s, past its end.
    for (int i = 0; i < 40; ++i) engine.Step(0.01);
    EXPECT_EQ(system.playingCount(), 1);
    for (int i = 0; i < 20; ++i) engine.Step(0.01);
    EXPECT_EQ(system.playingCount(), 0);
    AudioSystem::Shutdown();
}

TEST(AudioOutput, MuteSilencesTheMix) {
    engine::Engine engine;
    AudioSystem::Configure(audio_test::Output(audio::OutputKind::Memory, "", true));
    AudioSystem& system = AudioSystem::Instance();
    system.Play(Category::Sound, audio_test::MakeClip("Assets/t.wav", audio_test::ToneWav(441, 1)), {});
    for (int i = 0; i < 20; ++i) engine.Step(0.01);
    // Mute does not stop playback: after 0.2 s the one-second clip still counts while the captured
    // samples are exactly zero.
    EXPECT_EQ(system.playingCount(), 1);
    EXPECT_EQ(audio_test::Samples{system.output().captured()}.Rms(0, 0.2), 0);
    AudioSystem::Shutdown();
}

}  // namespace
