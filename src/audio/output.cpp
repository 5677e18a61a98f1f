/*
 * Opens an OpenAL context on either the default device or a loopback device, and for the loopback
 * kinds pulls the mix out and hands it on. Open settles the kind first, then OpenDevice or
 * OpenLoopback gets a device and both finish in MakeContext. After that Render turns elapsed
 * seconds into whole frames, mixes them slice by slice into m_slice, and passes each slice to
 * Deliver. The current context is process-wide state, which the destructor clears.
 */
#include "audio/output.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace audio {
namespace {

// Runs `open` with stderr pointed at /dev/null: on a machine without a sound card the sound libraries
// print a screenful of probing errors, and the host reports the missing device itself. Called before the
// engine starts its threads, so no other output is lost.
ALCdevice* Quietly(ALCdevice* (*open)(const ALCchar*)) {
    // Flushed before each switch of the descriptor, so buffered text goes to the target that was
    // in force when it was written.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    // Redirects only when the old descriptor was saved, since otherwise stderr could not be
    // restored.
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    ALCdevice* device = open(nullptr);
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (null >= 0) close(null);
    return device;
}

}  // namespace

std::unique_ptr<Output> Output::Open(const OutputSettings& settings, std::string& error) {
    std::unique_ptr<Output> out(new Output());
    out->m_sampleRate = settings.sampleRate;
    out->m_kind = settings.kind;
    out->m_wavPath = settings.wavPath;
    bool opened = false;
    if (settings.kind == OutputKind::Auto || settings.kind == OutputKind::Device) {
        opened = out->OpenDevice(error);
        if (opened) out->m_kind = OutputKind::Device;
        // The null fallback leaves the device's message in `error` even when Open succeeds, so the
        // returned pointer is what tells success.
        if (!opened && settings.kind == OutputKind::Auto) out->m_kind = OutputKind::Null;
    }
    // The file is opened before the loopback device, so a bad path ends here without any OpenAL
    // device having been opened.
    if (out->m_kind == OutputKind::WavFile &&
        !out->m_wav.Open(settings.wavPath, kChannels, settings.sampleRate, error))
        return nullptr;
    if (out->m_kind != OutputKind::Device) opened = out->OpenLoopback(error);
    if (!opened) return nullptr;
    // Needs the context made current above, because listener gain belongs to the context.
    alListenerf(AL_GAIN, settings.mute ? 0.0f : 1.0f);
    return out;
}

bool Output::OpenDevice(std::string& error) {
    m_device = Quietly(&alcOpenDevice);
    if (!m_device) {
        error = "no audio output device";
        return false;
    }
    return MakeContext(nullptr, "the audio output device gives no context", error);
}

bool Output::MakeContext(const ALCint* attributes, const char* failure, std::string& error) {
    m_context = alcCreateContext(m_device, attributes);
    if (m_context && alcMakeContextCurrent(m_context)) return true;
    error = failure;
    // The context goes before its device, as OpenAL requires. Both pointers are then cleared so
    // that the destructor does not release them a second time.
    if (m_context) alcDestroyContext(m_context);
    alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
    return false;
}

bool Output::OpenLoopback(std::string& error) {
    m_device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!m_device) {
        error = "OpenAL Soft has no loopback device";
        return false;
    }
    // Asked before the context is made, because Render reads the mix as interleaved stereo floats
    // at exactly this rate.
    if (!alcIsRenderFormatSupportedSOFT(m_device, m_sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        error = "the loopback device cannot mix stereo float at " + std::to_string(m_sampleRate) + " Hz";
        alcCloseDevice(m_device);
        m_device = nullptr;
        return false;
    }
    // Plain stereo panning, no head-related filters: what is measured does not depend on a user's config.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 m_sampleRate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    return MakeContext(attributes, "the loopback device gives no context", error);
}

// The context must stop being current before it is destroyed, and the device closes last because
// the context lives on it. Either pointer can be null after a failed Open.
Output::~Output() {
    Finish();
    alcMakeContextCurrent(nullptr);
    if (m_context) alcDestroyContext(m_context);
    if (m_device) alcCloseDevice(m_device);
}

std::string Output::description() const {
    switch (m_kind) {
        case OutputKind::Device:
            return "device";
        case OutputKind::WavFile:
            return "WAV file " + m_wavPath;
        case OutputKind::Memory:
            return "memory";
        default:
            return "null";
    }
}

void Output::Render(double seconds, const std::function<void()>& beforeSlice) {
    if (m_kind == OutputKind::Device || seconds <= 0) return;
    // The remainder carries over so that rounding does not add up. At 48000 Hz, 0.0011 s is 52.8
    // frames: 52 are mixed and 0.8 is kept, so the same step next time makes 53.6 and mixes 53.
    m_pendingFrames += seconds * m_sampleRate;
    auto frames = static_cast<int64_t>(std::floor(m_pendingFrames));
    m_pendingFrames -= static_cast<double>(frames);
    // 48000 Hz gives 960 frames, so 2000 frames go out as 960, 960 and 80. The minimum of 1 keeps
    // the loop advancing at rates below 50 Hz.
    const int sliceFrames = std::max(1, m_sampleRate / 50);
    while (frames > 0) {
        const int n = static_cast<int>(std::min<int64_t>(frames, sliceFrames));
        if (beforeSlice) beforeSlice();
        m_slice.resize(static_cast<size_t>(n) * kChannels);
        alcRenderSamplesSOFT(m_device, m_slice.data(), n);
        Deliver(m_slice.data(), n);
        frames -= n;
    }
}

void Output::Deliver(const float* samples, int frames) {
    if (m_kind == OutputKind::Memory)
        m_captured.insert(m_captured.end(), samples, samples + static_cast<size_t>(frames) * kChannels);
    else if (m_kind == OutputKind::WavFile)
        m_wav.Write(samples, frames);
}

// Kinds other than WavFile succeed without touching m_wav. The destructor calls this again after
// an explicit call, so Close has to accept being called twice.
bool Output::Finish() {
    return m_kind != OutputKind::WavFile || m_wav.Close();
}

}  // namespace audio
