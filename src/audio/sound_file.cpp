/*
 * Lets libsndfile read an encoded sound from memory by giving it file callbacks over a SoundBytes.
 * Open builds that SoundBytes and passes its address as the callbacks' user pointer, so every seek
 * and read libsndfile makes moves the one position kept there. Read and Rewind then work in frames
 * on the open handle, while the callbacks work in bytes.
 */
#include "audio/sound_file.h"

#include <sndfile.h>

#include <algorithm>

namespace audio {
namespace {

struct MemoryAccess {
    static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Bytes(user).size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
        auto& at = At(user);
        const auto size = static_cast<sf_count_t>(Bytes(user).size());
        sf_count_t target = offset;
        if (whence == SEEK_CUR) target = at + offset;
        if (whence == SEEK_END) target = size + offset;
        // The end itself is a valid position, where reads give 0 bytes. A target outside the data
        // is refused and the position stays as it was.
        if (target < 0 || target > size) return -1;
        at = target;
        return at;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* user) {
        auto& at = At(user);
        const std::string_view bytes = Bytes(user);
        // Cuts the request to what is left: with 100 bytes, the position at 90 and a count of 20,
        // 10 bytes are copied.
        const sf_count_t n = std::clamp<sf_count_t>(static_cast<sf_count_t>(bytes.size()) - at, 0, count);
        std::copy_n(bytes.data() + at, n, static_cast<char*>(out));
        at += n;
        return n;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* user) { return At(user); }

    static std::string_view Bytes(void* user) { return static_cast<SoundBytes*>(user)->bytes; }
    static int64_t& At(void* user) { return static_cast<SoundBytes*>(user)->at; }
};

SF_VIRTUAL_IO g_access{&MemoryAccess::Length, &MemoryAccess::Seek, &MemoryAccess::Read, &MemoryAccess::Write,
                       &MemoryAccess::Tell};

// Bits of one decoded sample as the file stores it (16 for the compressed formats).
int BitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 8;
        case SF_FORMAT_PCM_24:
            return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 32;
        case SF_FORMAT_DOUBLE:
            return 64;
        default:
            return 16;
    }
}

}  // namespace

SoundFile::~SoundFile() {
    if (m_file) sf_close(m_file);
}

bool SoundFile::Open(std::string_view bytes, std::string& error) {
    // Closes the old handle before its SoundBytes is replaced below, because the handle still
    // holds that address.
    if (m_file) sf_close(m_file);
    m_file = nullptr;
    m_memory = std::make_unique<SoundBytes>(SoundBytes{bytes, 0});
    SF_INFO info{};
    m_file = sf_open_virtual(&g_access, SFM_READ, &info, m_memory.get());
    if (!m_file) {
        // No handle exists after a failed open, so the message comes from libsndfile's global
        // error state.
        error = sf_strerror(nullptr);
        return false;
    }
    // Refusing these values lets callers divide by the channel count and sample rate.
    if (info.channels < 1 || info.samplerate < 1) {
        error = "no sound in the data";
        sf_close(m_file);
        m_file = nullptr;
        return false;
    }
    m_channels = info.channels;
    m_sampleRate = info.samplerate;
    m_frames = info.frames;
    m_bits = BitsOf(info.format);
    return true;
}

int64_t SoundFile::Read(int16_t* out, int64_t frames, std::string& error) {
    if (!m_file) return 0;
    const sf_count_t n = sf_readf_short(m_file, out, frames);
    // A short read alone just means the end of the sound. With an error set, the call returns -1
    // even if some frames were already written to `out`.
    if (n < frames && sf_error(m_file) != SF_ERR_NO_ERROR) {
        error = sf_strerror(m_file);
        return -1;
    }
    return n;
}

bool SoundFile::Rewind() {
    return m_file && sf_seek(m_file, 0, SEEK_SET) == 0;
}

}  // namespace audio
