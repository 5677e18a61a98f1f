/*
 * Reads encoded bytes through SoundFile, either decoding them whole into a Pcm or taking just the
 * format facts for the engine. Each call opens its own SoundFile, which ends with the call.
 */
#include "audio/decode.h"

#include "audio/sound_file.h"

namespace audio {

bool DecodeAll(std::string_view bytes, Pcm& out, std::string& error) {
    SoundFile file;
    if (!file.Open(bytes, error)) return false;
    out.channels = file.channels();
    out.sampleRate = file.sampleRate();
    out.samples.clear();
    constexpr int64_t kChunk = 16384;
    if (file.frames() > 0) out.samples.reserve(static_cast<size_t>(file.frames() * file.channels()));
    for (;;) {
        const size_t at = out.samples.size();
        // Grows by a full chunk, reads into the new tail, then trims to what arrived: 20000 frames
        // can come as 16384, then 3616, then the 0 that ends the loop.
        out.samples.resize(at + static_cast<size_t>(kChunk * file.channels()));
        const int64_t n = file.Read(out.samples.data() + at, kChunk, error);
        if (n < 0) return false;
        out.samples.resize(at + static_cast<size_t>(n * file.channels()));
        if (n == 0) break;
    }
    // A truncated stream can end the loop like a complete one, so the count is compared with the
    // header's, when that is positive.
    if (file.frames() > 0 && out.frames() < file.frames()) {
        error = "the data ends after " + std::to_string(out.frames()) + " of " +
                std::to_string(file.frames()) + " frames";
        return false;
    }
    if (out.frames() == 0) {
        error = "no sound in the data";
        return false;
    }
    return true;
}

bool ReadClipFormat(std::string_view bytes, engine::AudioClip::Format& out, std::string& error) {
    SoundFile file;
    if (!file.Open(bytes, error)) return false;
    out.channels = file.channels();
    out.frequency = file.sampleRate();
    out.bitsPerSample = file.bitsPerSample();
    out.samples = file.frames();
    out.length = static_cast<double>(file.frames()) / file.sampleRate();
    return true;
}

void InstallClipReader() {
    engine::SetAudioClipReader(&ReadClipFormat);
}

}  // namespace audio
