#pragma once
// An encoded sound held in memory and read through libsndfile: WAV, OGG/Vorbis, FLAC and MP3 (whatever the
// installed libsndfile decodes). Frames come out as interleaved 16-bit samples. Not thread-safe; one
// reader per thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sf_private_tag;

namespace audio {

// The bytes a SoundFile reads and its read position.
struct SoundBytes {
    std::string_view bytes;
    int64_t at = 0;
};

class SoundFile {
  public:
    SoundFile() = default;
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Opens `bytes`, which must outlive the reader. False with `error` when libsndfile cannot read them.
    bool Open(std::string_view bytes, std::string& error);

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    int64_t frames() const { return m_frames; }
    int bitsPerSample() const { return m_bits; }

    // Reads up to `frames` frames into `out` (frames × channels samples); the number read, 0 at the end,
    // -1 with `error` when the data is damaged.
    int64_t Read(int16_t* out, int64_t frames, std::string& error);
    // Back to the first frame; false when the stream cannot seek.
    bool Rewind();

  private:
    std::unique_ptr<SoundBytes> m_memory;
    sf_private_tag* m_file = nullptr;
    int m_channels = 0;
    int m_sampleRate = 0;
    int64_t m_frames = 0;
    int m_bits = 0;
};

}  // namespace audio
