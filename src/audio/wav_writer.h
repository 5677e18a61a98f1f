#pragma once
// Writes interleaved float samples into a 16-bit PCM WAV file; the header's sizes are filled in on Close.
#include <cstdint>
#include <cstdio>
#include <string>

namespace audio {

class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or overwrites) `path`. False with `error` when the file cannot be written.
    bool Open(const std::string& path, int channels, int sampleRate, std::string& error);
    // Appends `frames` frames; samples outside [-1, 1] are clipped.
    void Write(const float* samples, int64_t frames);
    // Finishes the header and closes the file; false when a write failed on the way.
    bool Close();

  private:
    void WriteHeader();

    std::FILE* m_file = nullptr;
    int m_channels = 0;
    int m_sampleRate = 0;
    int64_t m_frames = 0;
    bool m_failed = false;
};

}  // namespace audio
