/*
 * Decodes clips through DecodeAll and uploads the samples to OpenAL, keeping one entry per clip
 * address. Get answers from the entry or builds it with MakeBuffer, and stores a failure as a null
 * buffer with its error text. Entries share ownership of a buffer with whoever Get handed it to,
 * so erasing an entry need not delete the OpenAL buffer.
 */
#include "audio/clip_buffers.h"

#include "audio/decode.h"

namespace audio {

ClipBuffer::~ClipBuffer() {
    alDeleteBuffers(1, &m_id);
}

ALenum Pcm16Format(int channels) {
    if (channels == 1) return AL_FORMAT_MONO16;
    if (channels == 2) return AL_FORMAT_STEREO16;
    return 0;
}

namespace {

std::shared_ptr<ClipBuffer> MakeBuffer(const engine::AudioClip& clip, std::string& error) {
    Pcm pcm;
    if (!DecodeAll(clip.bytes(), pcm, error)) return nullptr;
    const ALenum format = Pcm16Format(pcm.channels);
    if (!format) {
        error = std::to_string(pcm.channels) + " channels (mono and stereo play)";
        return nullptr;
    }
    // Clears any older error, so the check below judges alGenBuffers alone.
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        error = "OpenAL has no buffer left";
        return nullptr;
    }
    // Takes ownership of the id before the upload, so a refused upload deletes it on return.
    auto buffer = std::make_shared<ClipBuffer>(id);
    alBufferData(id, format, pcm.samples.data(), static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)),
                 pcm.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        error = "OpenAL refused the decoded samples";
        return nullptr;
    }
    return buffer;
}

}  // namespace

std::shared_ptr<ClipBuffer> ClipBuffers::Get(const std::shared_ptr<engine::AudioClip>& clip,
                                             std::string& error) {
    // `clip` must not be null, since a miss dereferences it.
    auto found = m_entries.find(clip.get());
    if (found != m_entries.end() && found->second.clip.lock() != clip) {
        m_entries.erase(found);  // another clip at the address of one that is gone
        found = m_entries.end();
    }
    if (found == m_entries.end()) {
        Entry entry{clip, nullptr, {}};
        entry.buffer = MakeBuffer(*clip, entry.error);
        found = m_entries.emplace(clip.get(), std::move(entry)).first;
    }
    error = found->second.error;
    return found->second.buffer;
}

void ClipBuffers::Sweep() {
    std::erase_if(m_entries, [](const auto& item) {
        const auto clip = item.second.clip.lock();
        return !clip || !clip->isLoaded();
    });
}

}  // namespace audio
