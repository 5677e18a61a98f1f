/*
 * Plays clips as voices, each owning one OpenAL source, and carries them from start to removal.
 * Play chooses between streaming and a shared decoded buffer, sets place and gain and starts the
 * source. Update, meant to run once a frame, steps the fades, removes ended voices, moves the
 * listener, refills streams and renders the output. Voices live in m_voices by id, and erasing one
 * frees its source, so the output has to outlive them all. Nothing here locks; calls belong on one
 * thread.
 */
#include "audio/audio_system.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audio_driver.h"
#include "audio/audio_stream.h"
#include "engine/engine.h"
#include "engine/engine_log.h"

namespace audio {
namespace {

OutputSettings& Settings() {
    static OutputSettings settings;
    return settings;
}

std::unique_ptr<AudioSystem>& TheSystem() {
    static std::unique_ptr<AudioSystem> system;
    return system;
}

int ActiveScene() {
    const engine::Engine* engine = engine::Engine::Current();
    return engine ? engine->activeScene() : 0;
}

// A volume the package can use: finite, not below 0.
bool UsableVolume(float volume, const char* what) {
    if (std::isfinite(volume) && volume >= 0) return true;
    engine::EngineLog::Warning(std::string("audio: ") + what + " " + std::to_string(volume) + " refused");
    return false;
}

// Engine space (+z ahead) to OpenAL's (-z ahead).
void PlaceSource(ALuint source, const engine::Vector3& p) {
    // Only z changes sign: (1, 2, 3) becomes (1, 2, -3). Update flips the listener the same way,
    // so both must change together.
    alSource3f(source, AL_POSITION, p.x, p.y, -p.z);
}

}  // namespace

const char* CategoryName(Category category) {
    switch (category) {
        case Category::Music:
            return "music";
        case Category::Sound:
            return "sound";
        case Category::UI:
            return "UI sound";
    }
    return "?";
}

// ------------------------------------------------------------------------------------------ voices

struct AudioSystem::Voice {
    int id = 0;
    Category category = Category::Sound;
    PlayOptions options;
    std::shared_ptr<engine::AudioClip> clip;
    // A voice that got through Play has either this buffer or a stream, never both.
    std::shared_ptr<ClipBuffer> buffer;
    std::unique_ptr<AudioStream> stream;
    ALuint source = 0;
    double clock = 0;  // seconds this audio has played (not while paused), on its fades' time
    Fade fade;
    bool paused = false;
    bool stopping = false;
    // Set by PumpStreams when the data is damaged; StepVoice then lets the voice go in the next
    // Update.
    bool broken = false;
    int scene = 0;

    // The stream goes first because its destructor still stops and empties the source. The shared
    // buffer is detached here too, before the members, and with them this voice's hold on it, are
    // released.
    ~Voice() {
        stream.reset();
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    float fadeNow() const { return fade.At(clock); }
};

float AudioSystem::Fade::At(double now) const {
    // A zero length lands on the target at once and keeps the division below from dividing by
    // zero. Fading 1 to 0 from second 2 over 4 s gives 0.75 at second 3.
    if (length <= 0 || now >= start + length) return to;
    const double t = std::clamp((now - start) / length, 0.0, 1.0);
    return static_cast<float>(from + (to - from) * t);
}

// ------------------------------------------------------------------------------------------ life

void AudioSystem::Configure(const OutputSettings& settings) {
    // Ends everything that plays; the new settings take effect when the next Instance() opens an
    // output.
    Shutdown();
    Settings() = settings;
}

AudioSystem& AudioSystem::Instance() {
    auto& system = TheSystem();
    if (!system) {
        std::string error;
        auto output = Output::Open(Settings(), error);
        // A failed open still leaves a system, only without an output: Play then returns 0 and
        // Update does nothing. It is not tried again until Shutdown or Configure has dropped this
        // system.
        if (!output)
            engine::EngineLog::Error("audio: cannot open the output: " + error);
        else if (Settings().kind == OutputKind::Auto && output->kind() == OutputKind::Null)
            engine::EngineLog::Log("audio: no output device, playing into the null output");
        system.reset(new AudioSystem(std::move(output)));
    }
    // Repeated on every call because the engine may appear only after the system was made.
    EnsureAudioDriver();
    return *system;
}

AudioSystem* AudioSystem::Existing() {
    return TheSystem().get();
}

bool AudioSystem::Shutdown() {
    auto& system = TheSystem();
    if (!system) return true;
    // Finish has to run while the output still exists. Having no output counts as success.
    const bool written = !system->m_output || system->m_output->Finish();
    if (!written) engine::EngineLog::Error("audio: cannot write " + system->m_output->description());
    system.reset();
    return written;
}

AudioSystem::AudioSystem(std::unique_ptr<Output> output) : m_output(std::move(output)) {}

AudioSystem::~AudioSystem() {
    // Voices go before the buffers their sources use, and both before m_output, which is destroyed
    // only after this body.
    m_voices.clear();
    m_buffers.Clear();
}

// ------------------------------------------------------------------------------------------ play

int AudioSystem::Play(Category category, const std::shared_ptr<engine::AudioClip>& clip,
                      const PlayOptions& options) {
    if (!clip || !clip->isLoaded()) {
        engine::EngineLog::Warning(std::string("audio: no clip to play as ") + CategoryName(category));
        return 0;
    }
    if (!m_output) return 0;
    EnsureAudioDriver();
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        engine::EngineLog::Warning("audio: no source left to play " + clip->name());
        return 0;
    }
    // From here the voice owns the source, so the early returns below free it too.
    auto voice = std::make_unique<Voice>();
    voice->source = source;
    std::string error;
    if (clip->length() > kStreamSeconds) {
        voice->stream = std::make_unique<AudioStream>();
        if (!voice->stream->Start(clip->bytes(), options.loop, voice->source, error)) voice->stream.reset();
    } else if ((voice->buffer = m_buffers.Get(clip, error))) {
        alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(voice->buffer->id()));
        // Set only for a whole buffer. A stream gets the loop option itself, since this flag would
        // repeat its queued pieces instead of letting them finish.
        alSourcei(voice->source, AL_LOOPING, options.loop ? AL_TRUE : AL_FALSE);
    }
    if (!voice->stream && !voice->buffer) {
        engine::EngineLog::Warning("audio: cannot play " + clip->name() + ": " + error);
        return 0;
    }
    // Done only once the new track is ready, so a failed start leaves the old music playing. The
    // new voice is not in m_voices yet and is spared; the old ones fade by their own
    // fadeOutSeconds, which gives a crossfade.
    if (category == Category::Music) StopCategory(Category::Music, std::nullopt);

    voice->id = m_nextId++;
    voice->category = category;
    voice->options = options;
    // Unlike the volume setters, which refuse bad values, this plays them silently: -0.5 and NaN
    // both become 0.
    voice->options.volume = std::isfinite(options.volume) ? std::max(0.0f, options.volume) : 0.0f;
    voice->clip = clip;
    voice->scene = ActiveScene();
    if (options.fadeInSeconds > 0) voice->fade = Fade{0, 1, 0, options.fadeInSeconds};
    // Without a source node the voice sits on the listener, unspatialized. With one, spatializing
    // is forced on, so stereo clips are placed as well.
    const bool positioned = static_cast<bool>(options.source);
    alSourcei(voice->source, AL_SOURCE_RELATIVE, positioned ? AL_FALSE : AL_TRUE);
    alSourcei(voice->source, AL_SOURCE_SPATIALIZE_SOFT, positioned ? AL_TRUE : AL_FALSE);
    alSource3f(voice->source, AL_POSITION, 0, 0, 0);
    alSourcef(voice->source, AL_PITCH, m_pitch);
    // Place and gain are set before the start, so a fade-in does not open with a burst at full
    // volume.
    ApplyPlace(*voice);
    ApplyGain(*voice);
    alSourcePlay(voice->source);
    if (category == Category::Music) m_lastMusic = voice->id;
    const int id = voice->id;
    m_voices.emplace(id, std::move(voice));
    return id;
}

float AudioSystem::GainOf(const Voice& voice) const {
    // The factors multiply: volume 0.8, category 0.5, global 1 and a fade halfway up give 0.2.
    return voice.options.volume * m_categoryVolume[Index(voice.category)] * m_globalVolume * voice.fadeNow();
}

void AudioSystem::ApplyGain(Voice& voice) {
    alSourcef(voice.source, AL_GAIN, GainOf(voice));
}

void AudioSystem::ApplyPlace(const Voice& voice) const {
    // When the handle gives no node, the source stays at its last position.
    if (const engine::Node* node = voice.options.source.Get()) PlaceSource(voice.source, node->position());
}

// ------------------------------------------------------------------------------------------ stop

void AudioSystem::BeginStop(Voice& voice, float fadeSeconds) {
    // Starts from the present level: a voice stopped at 0.4 of its fade-in falls from 0.4, without
    // a jump.
    const float now = voice.fadeNow();
    voice.stopping = true;
    voice.fade = Fade{now, 0, voice.clock, std::max(0.0f, fadeSeconds)};
    if (fadeSeconds <= 0) alSourceStop(voice.source);
}

bool AudioSystem::Stop(int id, float fadeSeconds) {
    const auto found = m_voices.find(id);
    if (found == m_voices.end()) return false;
    if (fadeSeconds <= 0)
        Remove(id);
    else
        BeginStop(*found->second, fadeSeconds);
    return true;
}

void AudioSystem::Remove(int id) {
    m_voices.erase(id);
    if (m_lastMusic == id) m_lastMusic = 0;
}

void AudioSystem::StopCategory(Category category, std::optional<float> fadeSeconds) {
    // Ids are collected first because erasing inside the loop would invalidate its iterator.
    // Without a given fade, a voice already stopping keeps its running fade; a given one restarts
    // it.
    std::vector<int> now;
    for (auto& [id, voice] : m_voices) {
        if (voice->category != category) continue;
        const float fade = fadeSeconds.value_or(voice->options.fadeOutSeconds);
        if (fade <= 0)
            now.push_back(id);
        else if (!voice->stopping || fadeSeconds)
            BeginStop(*voice, fade);
    }
    for (int id : now) Remove(id);
}

void AudioSystem::StopAll() {
    m_voices.clear();
    m_lastMusic = 0;
}

// ------------------------------------------------------------------------------------------ pause

void AudioSystem::SetPaused(Voice& voice, bool paused) {
    if (voice.paused == paused) return;
    voice.paused = paused;
    if (paused) {
        alSourcePause(voice.source);
        return;
    }
    // Only a source that was really paused resumes. One that had already stopped would start again
    // from its beginning.
    ALint state = 0;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) alSourcePlay(voice.source);
}

void AudioSystem::Pause(Category category) {
    for (auto& [id, voice] : m_voices)
        if (voice->category == category) SetPaused(*voice, true);
}

void AudioSystem::Resume(Category category) {
    for (auto& [id, voice] : m_voices)
        if (voice->category == category) SetPaused(*voice, false);
}

void AudioSystem::PauseAll() {
    for (auto& [id, voice] : m_voices) SetPaused(*voice, true);
}

void AudioSystem::ResumeAll() {
    for (auto& [id, voice] : m_voices) SetPaused(*voice, false);
}

// ------------------------------------------------------------------------------------------ levels

void AudioSystem::SetGlobalVolume(float volume) {
    if (!UsableVolume(volume, "global volume")) return;
    m_globalVolume = volume;
    for (auto& [id, voice] : m_voices) ApplyGain(*voice);
}

void AudioSystem::SetCategoryVolume(Category category, float volume) {
    if (!UsableVolume(volume, CategoryName(category))) return;
    m_categoryVolume[Index(category)] = volume;
    for (auto& [id, voice] : m_voices)
        if (voice->category == category) ApplyGain(*voice);
}

void AudioSystem::SetPitch(float pitch) {
    if (!std::isfinite(pitch) || pitch <= 0) {
        engine::EngineLog::Warning("audio: pitch " + std::to_string(pitch) + " refused (it must be above 0)");
        return;
    }
    m_pitch = pitch;
    for (auto& [id, voice] : m_voices) alSourcef(voice->source, AL_PITCH, pitch);
}

// ------------------------------------------------------------------------------------------ queries

int AudioSystem::lastMusicId() const {
    return m_voices.contains(m_lastMusic) ? m_lastMusic : 0;
}

std::optional<AudioState> AudioSystem::Find(int id) const {
    const auto found = m_voices.find(id);
    if (found == m_voices.end()) return std::nullopt;
    const Voice& v = *found->second;
    return AudioState{v.id,           v.category, v.clip->name(), v.options.volume,   v.fadeNow(),
                      v.options.loop, v.paused,   v.stopping,     v.stream != nullptr};
}

int AudioSystem::playingCount(Category category) const {
    // Paused voices and those fading out count too.
    return static_cast<int>(std::count_if(m_voices.begin(), m_voices.end(), [category](const auto& v) {
        return v.second->category == category;
    }));
}

// ------------------------------------------------------------------------------------------ frame

bool AudioSystem::StepVoice(Voice& voice, const engine::Clock& clock, int scene) {
    // False tells Update to remove the voice.
    if (voice.broken || !voice.clip->isLoaded()) return false;
    if (!voice.options.persist && voice.scene != scene) return false;
    if (!voice.paused)
        voice.clock += voice.options.fadeOnGameTime ? clock.deltaTime : clock.unscaledDeltaTime;
    if (voice.stopping && voice.fade.Done(voice.clock)) return false;
    ApplyGain(voice);
    ApplyPlace(voice);
    // A paused voice is kept even if its source had already stopped; the checks below wait until
    // it resumes.
    if (voice.paused) return true;
    if (voice.stream) return !voice.stream->finished();
    ALint state = 0;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    return state != AL_STOPPED;
}

void AudioSystem::PumpStreams() {
    for (auto& [id, voice] : m_voices) {
        std::string error;
        if (!voice->stream || voice->broken || voice->stream->Pump(voice->paused, error)) continue;
        engine::EngineLog::Warning("audio: cannot play " + voice->clip->name() + ": " + error);
        // Only marked, not erased, because the loop is still walking m_voices.
        voice->broken = true;
        alSourceStop(voice->source);
    }
}

void AudioSystem::Update(const engine::Clock& clock) {
    if (!m_output) return;
    m_buffers.Sweep();
    const int scene = ActiveScene();
    std::vector<int> ended;
    for (auto& [id, voice] : m_voices)
        if (!StepVoice(*voice, clock, scene)) ended.push_back(id);
    for (int id : ended) Remove(id);
    const engine::Node* listener = m_listener.Get();
    const engine::Vector3 at = listener ? listener->position() : engine::Vector3{};
    alListener3f(AL_POSITION, at.x, at.y, -at.z);
    // Runs after the removals, so no ended voice is refilled.
    PumpStreams();
    // Rendering follows unscaled time, so sound goes on while game time stands still. The callback
    // allows refills during the step, as a stream queues at most 4 x 0.25 s, one second at pitch
    // 1.
    m_output->Render(clock.unscaledDeltaTime, [this] { PumpStreams(); });
}

}  // namespace audio
