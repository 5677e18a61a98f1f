#pragma once
// Whole-clip decoding and the clip-format reader the engine uses for bundles' audio clips.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle_objects.h"

namespace audio {

// Decoded sound: interleaved 16-bit samples.
struct Pcm {
    int channels = 0;
    int sampleRate = 0;
    std::vector<int16_t> samples;
    int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Decodes every frame of `bytes`. False with `error` when the data cannot be read, is damaged, or ends
// before the length its header gives.
bool DecodeAll(std::string_view bytes, Pcm& out, std::string& error);

// The format of encoded clip bytes (channels, rate, length), read from the header only. Any thread.
bool ReadClipFormat(std::string_view bytes, engine::AudioClip::Format& out, std::string& error);

// Makes ReadClipFormat the engine's reader of clips that are not WAV, so bundles carry OGG, FLAC and MP3.
void InstallClipReader();

}  // namespace audio
