#pragma once
// Test sounds made on the spot: sine tones as WAV bytes, re-encoded by libsndfile into the other formats,
// and the measurements the audio tests take of rendered samples (RMS in windows, zero crossings).
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/decode.h"
#include "audio/output.h"
#include "engine/bundle_objects.h"
#include "support/temp_dir.h"

namespace audio_test {

inline std::string U32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string U16(uint16_t v) {
    return std::string{char(v), char(v >> 8)};
}

// A 16-bit PCM WAV file of a sine tone, the same on every channel.
inline std::string ToneWav(double frequency, double seconds, double amplitude = 0.5, int rate = 48000,
                           int channels = 1) {
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    data.reserve(frames * channels * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const double s = amplitude * std::sin(2 * M_PI * frequency * i / rate);
        const auto v = static_cast<int16_t>(std::lround(s * 32767));
        for (int c = 0; c < channels; ++c) data += U16(static_cast<uint16_t>(v));
    }
    const uint32_t size = static_cast<uint32_t>(data.size());
    return "RIFF" + U32(36 + size) + "WAVE" + "fmt " + U32(16) + U16(1) +
           U16(static_cast<uint16_t>(channels)) + U32(static_cast<uint32_t>(rate)) +
           U32(static_cast<uint32_t>(rate * channels * 2)) + U16(static_cast<uint16_t>(channels * 2)) +
           U16(16) + "data" + U32(size) + data;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// `wav` re-encoded by libsndfile with `format` (SF_FORMAT_OGG | SF_FORMAT_VORBIS, ...); empty when this
// libsndfile cannot write it.
inline std::string Encode(const std::string& wav, int format) {
    testing_support::TempDir dir;
    audio::Pcm pcm;
    std::string error;
    if (!audio::DecodeAll(wav, pcm, error)) return "";
    SF_INFO info{};
    info.channels = pcm.channels;
    info.samplerate = pcm.sampleRate;
    info.format = format;
    const auto path = dir / "encoded";
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return "";
    // In slices: one large write overruns libvorbis's encoder inside libsndfile 1.2.0.
    constexpr int64_t kSlice = 4096;
    for (int64_t at = 0; at < pcm.frames(); at += kSlice)
        sf_writef_short(file, pcm.samples.data() + at * pcm.channels, std::min(kSlice, pcm.frames() - at));
    sf_close(file);
    return ReadBytes(path);
}

inline std::shared_ptr<engine::AudioClip> MakeClip(const std::string& name, std::string bytes) {
    engine::AudioClip::Format format;
    std::string error;
    if (bytes.starts_with("RIFF"))
        engine::ParseWavHeader(bytes, format, error);
    else
        audio::ReadClipFormat(bytes, format, error);
    return std::make_shared<engine::AudioClip>(name, std::move(bytes), format);
}

// Play options written as a chain: Opt().Loop().Volume(0.5f).
struct Opt : audio::PlayOptions {
    Opt& Loop() {
        loop = true;
        return *this;
    }
    Opt& Persist() {
        persist = true;
        return *this;
    }
    Opt& Volume(float v) {
        volume = v;
        return *this;
    }
    Opt& FadeIn(float s) {
        fadeInSeconds = s;
        return *this;
    }
    Opt& FadeOut(float s) {
        fadeOutSeconds = s;
        return *this;
    }
    Opt& At(engine::Node* node) {
        source = node;
        return *this;
    }
};

inline audio::OutputSettings Output(audio::OutputKind kind, std::string wavPath = "", bool mute = false) {
    audio::OutputSettings settings;
    settings.kind = kind;
    settings.wavPath = std::move(wavPath);
    settings.mute = mute;
    return settings;
}

// Interleaved stereo samples and what the tests measure of them.
struct Samples {
    const std::vector<float>& s;
    static constexpr int kRate = 48000;
    static constexpr size_t kWindow = kRate / 100;  // 10 ms

    size_t frames() const { return s.size() / 2; }
    static size_t At(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }
    // RMS of one channel (0 left, 1 right) or of both (-1) over [from, to) seconds.
    double Rms(double from, double to, int channel = -1) const {
        double sum = 0;
        size_t n = 0;
        for (size_t f = At(from); f < At(to) && f < frames(); ++f)
            for (int c = 0; c < 2; ++c)
                if (channel < 0 || channel == c) {
                    sum += double(s[2 * f + c]) * s[2 * f + c];
                    ++n;
                }
        return n ? std::sqrt(sum / n) : 0;
    }
    // RMS of each 10 ms window over [from, to) seconds.
    std::vector<double> Windows(double from, double to) const {
        std::vector<double> out;
        for (size_t f = At(from); f + kWindow <= At(to) && f + kWindow <= frames(); f += kWindow)
            out.push_back(Rms(double(f) / kRate, double(f + kWindow) / kRate));
        return out;
    }
    // Sign changes of the left channel over [from, to) seconds.
    int ZeroCrossings(double from, double to) const {
        int n = 0;
        for (size_t f = At(from) + 1; f < At(to) && f < frames(); ++f)
            n += (s[2 * f] >= 0) != (s[2 * (f - 1)] >= 0);
        return n;
    }
};

}  // namespace audio_test
