/*
 * Streams float audio to disk as 16-bit PCM. Opening writes a provisional header with zero data
 * size, each write appends converted samples and adds to the frame count, and closing rewrites the
 * header from the final count. A failed write, seek or close sets one flag that stays set until
 * the next successful open, and closing reports it.
 */
#include "audio/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace audio {
namespace {

void PutU16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    PutU16(out, v & 0xffff);
    PutU16(out, v >> 16);
}
void PutTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool WavWriter::Open(const std::string& path, int channels, int sampleRate, std::string& error) {
    // A file still open is finished first, so it gets its sizes before its handle is replaced.
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_frames = 0;
    m_failed = false;
    WriteHeader();
    return true;
}

void WavWriter::WriteHeader() {
    // The cap keeps 36 + dataBytes within 32 bits. 100 stereo frames give 400 data bytes and a
    // RIFF size of 436.
    const uint32_t dataBytes =
        static_cast<uint32_t>(std::min<int64_t>(m_frames * m_channels * 2, int64_t{0xffffffff} - 36));
    std::vector<unsigned char> h;
    PutTag(h, "RIFF");
    PutU32(h, 36 + dataBytes);
    PutTag(h, "WAVE");
    PutTag(h, "fmt ");
    PutU32(h, 16);
    PutU16(h, 1);  // PCM
    PutU16(h, static_cast<uint32_t>(m_channels));
    PutU32(h, static_cast<uint32_t>(m_sampleRate));
    PutU32(h, static_cast<uint32_t>(m_sampleRate * m_channels * 2));
    PutU16(h, static_cast<uint32_t>(m_channels * 2));
    PutU16(h, 16);
    PutTag(h, "data");
    PutU32(h, dataBytes);
    if (std::fwrite(h.data(), 1, h.size(), m_file) != h.size()) m_failed = true;
}

void WavWriter::Write(const float* samples, int64_t frames) {
    if (!m_file || frames <= 0) return;
    std::vector<int16_t> pcm(static_cast<size_t>(frames * m_channels));
    for (size_t i = 0; i < pcm.size(); ++i) {
        const float s = std::clamp(samples[i], -1.0f, 1.0f);
        // With the clamp before it, 1.0 becomes 32767 and -1.0 becomes -32767.
        pcm[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
    }
    if (std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), m_file) != pcm.size()) m_failed = true;
    m_frames += frames;
}

bool WavWriter::Close() {
    if (!m_file) return !m_failed;
    // The header is always 44 bytes, so rewriting it at offset 0 leaves the samples untouched.
    if (std::fseek(m_file, 0, SEEK_SET) == 0)
        WriteHeader();
    else
        m_failed = true;
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

}  // namespace audio
