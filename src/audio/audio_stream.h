#pragma once
// A long clip played from its encoded bytes: a few short buffers queued on the voice's source and refilled
// as they finish, so a five-minute track never sits decoded in memory. Main thread, with the output's
// context current.
#include <AL/al.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_file.h"

namespace audio {

class AudioStream {
  public:
    static constexpr int kBuffers = 4;
    static constexpr double kBufferSeconds = 0.25;

    AudioStream() = default;
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Opens a copy of `bytes` (the clip may unload while the stream plays) and queues the first buffers on
    // `source`. False with `error` when the data does not decode.
    bool Start(std::string bytes, bool loop, ALuint source, std::string& error);
    // Refills the finished buffers and restarts the source when it ran dry with sound left (unless
    // `paused`). False with `error` when the data turned out damaged.
    bool Pump(bool paused, std::string& error);
    // Every frame was queued and the last buffer has played.
    bool finished() const;

  private:
    // Decodes the next buffer's worth into `buffer` and queues it; false at the end or on damage.
    bool Queue(ALuint buffer, std::string& error);

    std::string m_bytes;
    SoundFile m_file;
    bool m_loop = false;
    bool m_ended = false;
    bool m_damaged = false;
    ALuint m_source = 0;
    std::array<ALuint, kBuffers> m_buffers{};
    bool m_haveBuffers = false;
    std::vector<int16_t> m_chunk;
};

}  // namespace audio
