#pragma once
// Decoded clips as OpenAL buffers, decoded once per clip and shared by every voice that plays it.
//
// An entry lives while its clip is loaded: Sweep() drops the entries of clips that were unloaded or
// destroyed, and the buffer itself goes when the last voice using it lets go. A clip that fails to decode
// keeps its error, so it is not decoded again on every play. Main thread, with the output's context
// current.
#include <AL/al.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/bundle_objects.h"

namespace audio {

class ClipBuffer {
  public:
    explicit ClipBuffer(ALuint id) : m_id(id) {}
    ~ClipBuffer();
    ClipBuffer(const ClipBuffer&) = delete;
    ClipBuffer& operator=(const ClipBuffer&) = delete;
    ALuint id() const { return m_id; }

  private:
    ALuint m_id;
};

class ClipBuffers {
  public:
    // The clip's buffer, decoding it on first use; null with `error` when it does not decode.
    std::shared_ptr<ClipBuffer> Get(const std::shared_ptr<engine::AudioClip>& clip, std::string& error);
    void Sweep();
    void Clear() { m_entries.clear(); }
    size_t size() const { return m_entries.size(); }

  private:
    struct Entry {
        std::weak_ptr<engine::AudioClip> clip;
        std::shared_ptr<ClipBuffer> buffer;
        std::string error;
    };
    std::unordered_map<const engine::AudioClip*, Entry> m_entries;
};

// The OpenAL format of 16-bit samples with `channels` channels; 0 for a count OpenAL does not take.
ALenum Pcm16Format(int channels);

}  // namespace audio
