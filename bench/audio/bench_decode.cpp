// Decode throughput of an OGG/Vorbis file: the audio layer's DecodeAll against libsndfile's own
// command-line converter (sndfile-convert, Debian package sndfile-programs) and sox turning the same file
// into a WAV file. Counter "audio_x": seconds of audio decoded per second of processor (real time for the
// converter, which runs as a child process).
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "audio/decode.h"
#include "audio/tones.h"
#include "support/temp_dir.h"

namespace {

constexpr double kSeconds = 60;

// One minute of a stereo chord at 44.1 kHz, encoded once.
const std::string& Ogg() {
    static const std::string ogg = [] {
        return audio_test::Encode(audio_test::ToneWav(330, kSeconds, 0.4, 44100, 2),
                                  SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    }();
    return ogg;
}

void AudioRate(benchmark::State& state) {
    state.counters["audio_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Ogg().size()));
}

void BM_DecodeOggAudioLayer(benchmark::State& state) {
    Ogg();  // encoded before the clock runs
    for (auto _ : state) {
        audio::Pcm pcm;
        std::string error;
        if (!audio::DecodeAll(Ogg(), pcm, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(pcm.samples.data());
    }
    AudioRate(state);
}
BENCHMARK(BM_DecodeOggAudioLayer)->Unit(benchmark::kMillisecond);

// Times `converter` (a shell command with IN and OUT in place of the files) turning the OGG into a WAV file.
void Convert(benchmark::State& state, const char* program, const std::string& converter) {
    if (std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) != 0) {
        state.SkipWithError((std::string(program) + " not found on PATH").c_str());
        return;
    }
    testing_support::TempDir dir;
    std::ofstream(dir / "in.ogg", std::ios::binary) << Ogg();
    std::string command = converter + " >/dev/null 2>&1";
    command.replace(command.find("IN"), 2, dir / "in.ogg");
    command.replace(command.find("OUT"), 3, dir / "out.wav");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("the converter failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    AudioRate(state);
}

// libsndfile's own converter (Debian package sndfile-programs).
void BM_DecodeOggSndfileConvert(benchmark::State& state) {
    Convert(state, "sndfile-convert", "sndfile-convert -pcm16 IN OUT");
}
BENCHMARK(BM_DecodeOggSndfileConvert)->UseManualTime()->Unit(benchmark::kMillisecond);

// sox, another converter on this machine, for scale where sndfile-convert is missing.
void BM_DecodeOggSox(benchmark::State& state) {
    Convert(state, "sox", "sox IN -b 16 OUT");
}
BENCHMARK(BM_DecodeOggSox)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
