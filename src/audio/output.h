#pragma once
// Where the mix goes: the default output device, a null output, a WAV file or memory.
//
// The device mixes on OpenAL Soft's own thread. The other three use OpenAL Soft's loopback device, which
// mixes only when asked: Render(seconds) mixes that much sound, so their playback advances with the
// engine's clock (real time when the engine runs in real time, the manual clock under test). The null
// output throws the samples away; the WAV file and memory keep them (stereo, 32-bit float in memory,
// 16-bit PCM in the file). Main thread only.
#include <AL/alc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/wav_writer.h"

namespace audio {

enum class OutputKind {
    Auto,     // the default device when one opens, else the null output
    Device,   // the default device; opening fails without one
    Null,     // mixed in step with the clock, heard by nobody
    WavFile,  // mixed in step with the clock into `wavPath`
    Memory,   // mixed in step with the clock into captured() (tests, benchmarks)
};

struct OutputSettings {
    OutputKind kind = OutputKind::Auto;
    std::string wavPath;
    bool mute = false;  // everything plays, silently
    int sampleRate = 48000;
};

class Output {
  public:
    // Opens the output and makes its context current. Null with `error` when it cannot.
    static std::unique_ptr<Output> Open(const OutputSettings& settings, std::string& error);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    OutputKind kind() const { return m_kind; }
    // "device", "null", "WAV file PATH" or "memory".
    std::string description() const;
    int sampleRate() const { return m_sampleRate; }
    static constexpr int kChannels = 2;

    // Loopback kinds: mixes `seconds` of sound (carrying the fraction of a frame to the next call) in
    // slices of at most 20 ms, calling `beforeSlice` before each so streams can refill. The device: nothing.
    void Render(double seconds, const std::function<void()>& beforeSlice);
    // Memory: every frame mixed so far (interleaved left, right).
    const std::vector<float>& captured() const { return m_captured; }
    void ClearCaptured() { m_captured.clear(); }
    // Finishes the WAV file; false when writing it failed. Also done by the destructor.
    bool Finish();

  private:
    Output() = default;
    bool OpenDevice(std::string& error);
    bool OpenLoopback(std::string& error);
    // Makes and selects a context on the open device; on failure closes the device and sets `error`.
    bool MakeContext(const ALCint* attributes, const char* failure, std::string& error);
    void Deliver(const float* samples, int frames);

    OutputKind m_kind = OutputKind::Null;
    int m_sampleRate = 48000;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    double m_pendingFrames = 0;
    std::vector<float> m_slice;
    std::vector<float> m_captured;
    std::string m_wavPath;
    WavWriter m_wav;
};

}  // namespace audio
