#pragma once
// The sound package: playing audio in three categories (music, sounds, UI sounds) over OpenAL Soft.
//
//   audio::AudioSystem& a = audio::AudioSystem::Instance();
//   int id = a.Play(audio::Category::Music, clip, {.volume = 0.8f, .loop = true, .fadeInSeconds = 2});
//   a.SetCategoryVolume(audio::Category::Music, 0.5f);  // the playing music follows
//   a.StopCategory(audio::Category::Music, 1.0f);       // fades every music out over 1 s
//
// What is heard of an audio: its own volume × its category's volume × the global volume × its fade
// (0 to 1). Playing a music fades every other music out over that music's own fade-out time, so one music
// plays at a time; the package remembers the last music started. Fades run on real time unless an audio
// asks for game time. Pausing a category pauses what plays in it now (its fades wait too). An audio that
// is not `persist` stops when a single scene load replaces the scene it started in. A positioned audio
// follows its node's world position, heard from the listener node (the origin when none is set).
//
// The package is process-wide and opens its output on first use (Configure says which); Update runs once
// per frame from a driver component it adds to the engine, after the frame's scripts. Main thread only.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio/clip_buffers.h"
#include "audio/output.h"
#include "engine/bundle_objects.h"
#include "engine/node.h"
#include "engine/time.h"

namespace audio {

enum class Category { Music = 0, Sound = 1, UI = 2 };
inline constexpr int kCategoryCount = 3;
const char* CategoryName(Category category);

struct PlayOptions {
    float volume = 1;
    bool loop = false;
    bool persist = false;
    float fadeInSeconds = 0;
    float fadeOutSeconds = 0;  // used when the audio is stopped with its own fade
    bool fadeOnGameTime = false;
    engine::Handle<engine::Node> source;  // set: positioned at this node
};

// A playing audio, as seen from outside.
struct AudioState {
    int id = 0;
    Category category = Category::Sound;
    std::string clipName;
    float volume = 0;  // its own volume
    float fade = 1;    // the fade's factor now
    bool loop = false;
    bool paused = false;
    bool stopping = false;  // fading out to its end
    bool streamed = false;
};

class AudioSystem {
  public:
    // Clips longer than this play streamed from their encoded bytes instead of decoded whole.
    static constexpr double kStreamSeconds = 10;

    // Sets the output used from the next Instance() on; an open package is shut down first.
    static void Configure(const OutputSettings& settings);
    // The package, opening its output on first use. When even the null output cannot open (OpenAL Soft
    // without loopback), an error is logged and the package plays nothing.
    static AudioSystem& Instance();
    // The package if it is open, else null (nothing is opened).
    static AudioSystem* Existing();
    // Stops everything, forgets the clips and closes the output (a WAV file is finished). False when the
    // WAV file could not be written.
    static bool Shutdown();

    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Starts `clip` and returns its id, or 0 (with a warning naming the clip) when it cannot play: no
    // clip, an unloaded one, data that does not decode, or no source left.
    int Play(Category category, const std::shared_ptr<engine::AudioClip>& clip, const PlayOptions& options);
    // Stops one audio, fading out over `fadeSeconds` (0: at once). False for an unknown id.
    bool Stop(int id, float fadeSeconds);
    // Stops one audio at once and forgets it.
    void Remove(int id);
    // Stops every audio of the category: over `fadeSeconds`, or each over its own fade-out time.
    void StopCategory(Category category, std::optional<float> fadeSeconds);
    void StopAll();
    void Pause(Category category);
    void Resume(Category category);
    void PauseAll();
    void ResumeAll();

    void SetGlobalVolume(float volume);
    float globalVolume() const { return m_globalVolume; }
    void SetCategoryVolume(Category category, float volume);
    float categoryVolume(Category category) const { return m_categoryVolume[Index(category)]; }
    // The pitch of every audio, playing and to come (1: as recorded, 2: an octave up). Must be above 0.
    void SetPitch(float pitch);
    float pitch() const { return m_pitch; }
    void SetListener(engine::Node* listener) { m_listener = listener; }

    // The last music started, 0 when none plays.
    int lastMusicId() const;
    std::optional<AudioState> Find(int id) const;
    int playingCount() const { return static_cast<int>(m_voices.size()); }
    int playingCount(Category category) const;
    size_t decodedClipCount() const { return m_buffers.size(); }

    bool hasOutput() const { return m_output != nullptr; }
    Output& output() { return *m_output; }
    std::string outputDescription() const { return m_output ? m_output->description() : "no output"; }
    // The frame step: fades, positions, finished audio, streams, then `clock.unscaledDeltaTime` seconds of
    // mixing for the outputs that mix with the clock.
    void Update(const engine::Clock& clock);

  private:
    struct Fade {
        float from = 1, to = 1;
        double start = 0, length = 0;
        float At(double now) const;
        bool Done(double now) const { return now >= start + length; }
    };
    struct Voice;

    explicit AudioSystem(std::unique_ptr<Output> output);
    static size_t Index(Category c) { return static_cast<size_t>(c); }
    float GainOf(const Voice& voice) const;
    void ApplyGain(Voice& voice);
    void ApplyPlace(const Voice& voice) const;
    void BeginStop(Voice& voice, float fadeSeconds);
    bool StepVoice(Voice& voice, const engine::Clock& clock, int scene);
    void PumpStreams();
    void SetPaused(Voice& voice, bool paused);

    std::unique_ptr<Output> m_output;
    ClipBuffers m_buffers;
    std::map<int, std::unique_ptr<Voice>> m_voices;
    int m_nextId = 1;
    int m_lastMusic = 0;
    float m_globalVolume = 1;
    std::array<float, kCategoryCount> m_categoryVolume{1, 1, 1};
    float m_pitch = 1;
    engine::Handle<engine::Node> m_listener;
};

}  // namespace audio
