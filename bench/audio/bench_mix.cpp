// Mixing cost of 64 looping sounds at 48 kHz stereo through the loopback device (the null output, which
// mixes in step with the clock and discards), against the floor: a plain float loop that sums and clamps
// the same 64 decoded buffers. Counter "core_percent": processor time per second of audio, in percent of
// one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "audio/audio_system.h"
#include "audio/tones.h"
#include "engine/engine.h"
#include "support/log_capture.h"

namespace {

constexpr int kSounds = 64;
constexpr int kRate = 48000;
constexpr double kFrame = 0.01;  // seconds of audio per iteration

std::vector<std::string> Tones() {
    std::vector<std::string> out;
    for (int i = 0; i < kSounds; ++i) out.push_back(audio_test::ToneWav(200 + 37 * i, 2, 0.2, kRate, 1));
    return out;
}

void CorePercent(benchmark::State& state) {
    // rate of (audio seconds / 100) per processor second, inverted: processor seconds per audio second × 100
    state.counters["core_percent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrame / 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Mix64SoundsLoopback(benchmark::State& state) {
    testing_support::LogCapture log;
    engine::Engine e;
    audio::AudioSystem::Configure(audio_test::Output(audio::OutputKind::Null));
    audio::AudioSystem& system = audio::AudioSystem::Instance();
    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    for (const std::string& wav : Tones()) {
        clips.push_back(audio_test::MakeClip("Assets/tone.wav", wav));
        system.Play(audio::Category::Sound, clips.back(), audio_test::Opt().Loop().Volume(0.5f));
    }
    if (system.playingCount() != kSounds) state.SkipWithError("not every sound got a voice");
    e.Step(kFrame);
    for (auto _ : state) e.Step(kFrame);
    CorePercent(state);
    audio::AudioSystem::Shutdown();
}
BENCHMARK(BM_Mix64SoundsLoopback)->Unit(benchmark::kMicrosecond);

// The floor: the same 64 buffers as floats, summed into stereo with each sound's gain and clamped.
void BM_Mix64SoundsFloatLoopFloor(benchmark::State& state) {
    std::vector<std::vector<float>> buffers;
    for (const std::string& wav : Tones()) {
        audio::Pcm pcm;
        std::string error;
        audio::DecodeAll(wav, pcm, error);
        buffers.emplace_back(pcm.samples.begin(), pcm.samples.end());
        for (float& s : buffers.back()) s /= 32768.0f;
    }
    const size_t frames = static_cast<size_t>(kFrame * kRate);
    std::vector<float> out(frames * 2);
    std::vector<size_t> at(kSounds, 0);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int s = 0; s < kSounds; ++s) {
            const std::vector<float>& b = buffers[s];
            size_t p = at[s];
            for (size_t f = 0; f < frames; ++f) {
                const float v = b[p] * 0.5f;
                out[2 * f] += v;
                out[2 * f + 1] += v;
                if (++p == b.size()) p = 0;
            }
            at[s] = p;
        }
        for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    CorePercent(state);
}
BENCHMARK(BM_Mix64SoundsFloatLoopFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
