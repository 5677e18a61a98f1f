/*
 * Plays encoded sound through a small ring of OpenAL buffers. Start opens the data and fills the
 * ring on the caller's source, which the caller starts itself; Pump then takes back played buffers
 * and Queue decodes the next piece into them. Two flags steer this: m_ended stops further
 * decoding, m_damaged turns a failed Queue into an error. The source must outlive the stream,
 * whose destructor still uses it.
 */
#include "audio/audio_stream.h"

#include "audio/clip_buffers.h"

namespace audio {

AudioStream::~AudioStream() {
    if (!m_haveBuffers) return;
    alSourceStop(m_source);
    // OpenAL refuses to delete buffers that a source still holds, so the queue is detached first.
    alSourcei(m_source, AL_BUFFER, 0);
    alDeleteBuffers(kBuffers, m_buffers.data());
}

bool AudioStream::Start(std::string bytes, bool loop, ALuint source, std::string& error) {
    m_bytes = std::move(bytes);
    m_loop = loop;
    m_source = source;
    if (!m_file.Open(m_bytes, error)) return false;
    if (!Pcm16Format(m_file.channels())) {
        error = std::to_string(m_file.channels()) + " channels (mono and stereo play)";
        return false;
    }
    // Clears an older error so that the check below sees only alGenBuffers.
    alGetError();
    alGenBuffers(kBuffers, m_buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        error = "OpenAL has no buffer left";
        return false;
    }
    m_haveBuffers = true;
    int queued = 0;
    for (ALuint buffer : m_buffers)
        if (Queue(buffer, error)) ++queued;
    if (m_damaged || queued == 0) {
        if (error.empty()) error = "no sound in the data";
        return false;
    }
    return true;
}

bool AudioStream::Queue(ALuint buffer, std::string& error) {
    if (m_ended) return false;
    // Counted in frames: 0.25 s at 44100 Hz is 11025, which makes 22050 samples in stereo.
    const auto want = static_cast<int64_t>(kBufferSeconds * m_file.sampleRate());
    m_chunk.resize(static_cast<size_t>(want * m_file.channels()));
    int64_t have = 0;
    while (have < want) {
        const int64_t n = m_file.Read(m_chunk.data() + have * m_file.channels(), want - have, error);
        if (n < 0) {
            m_damaged = true;
            return false;
        }
        have += n;
        if (n == 0 && !(m_loop && have > 0 && m_file.Rewind())) break;
    }
    // A short piece marks the end but is still queued below.
    if (have < want) m_ended = true;
    if (have == 0) return false;
    alBufferData(buffer, Pcm16Format(m_file.channels()), m_chunk.data(),
                 static_cast<ALsizei>(have * m_file.channels() * sizeof(int16_t)), m_file.sampleRate());
    alSourceQueueBuffers(m_source, 1, &buffer);
    return true;
}

bool AudioStream::Pump(bool paused, std::string& error) {
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed && !m_ended; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        if (!Queue(buffer, error) && m_damaged) return false;
    }
    ALint state = 0, queued = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    if (!paused && state == AL_STOPPED && queued > processed) alSourcePlay(m_source);
    return true;
}

bool AudioStream::finished() const {
    // A stopped source proves nothing before the end is decoded, as it also stops when it runs
    // dry.
    if (!m_ended) return false;
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_STOPPED;
}

}  // namespace audio
