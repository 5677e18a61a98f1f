#pragma once
// The sound manager ("SoundManager"): the scripts' music, sounds and UI sounds over the sound package
// (src/audio), with the player's music and sound volumes kept in the stored settings under
// AppConst.AppPrefix + "Music" / "Sound" (0.5 when none is stored).
//
// Clips load by resource name through ResourceMgrEx.LoadAudio and stay in the cache `dic` while their
// asset is loaded. Reference counts: the cache keeps the one reference each load took and gives it back
// when the manager is destroyed; a clip whose asset was unloaded meanwhile is loaded again on next use.
// Volumes: below 0.001 counts as 0, above 0.999 as 1; NaN and infinities are refused with a warning and
// change nothing. Main thread only.
#include <map>
#include <memory>
#include <string>

#include "assets/asset.h"
#include "audio/audio_system.h"
#include "engine/bundle_objects.h"
#include "engine/component.h"
#include "engine/node.h"
#include "engine/routine.h"

namespace LuaFramework {

class SoundManager : public engine::Component {
  public:
    static constexpr float kDefaultValue = 0.5f;
    static constexpr double kNextMusicDelay = 1.0;  // seconds between NextMusic's stop and its new music
    static std::string MusicKey();                  // "Code/LuaFramework_Music"
    static std::string SoundKey();                  // "Code/LuaFramework_Sound"
    // Below 0.001: 0; above 0.999: 1; else unchanged.
    static float Clamp(float volume);

    // The cached clip of `path`, else loaded and cached; null with the warning "找不到音频文件:" + path.
    std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& path);

    // Music at the global music volume, looping, persistent, fading in and out over 2 s.
    void PlayMusic(const std::string& audioClipPath);
    // `volume` is capped at the global music volume.
    void PlayMusic(const std::string& audioClipPath, float volume, bool loop, bool persist);
    void PlayMusic(const std::string& audioClipPath, float volume, bool loop, bool persist,
                   float fadeInSeconds, float fadeOutSeconds);
    // Stops the music over `nextTime` and starts `audioClipPath` 1 s later, unless that music is the one
    // already asked for and has not been stopped since. `wait` is not used.
    void NextMusic(const std::string& audioClipPath, bool wait);
    void PlayNextMusic();
    void StopLastMusic();

    // Sound at volume 1, not looping, not positioned.
    void PlaySound(const std::string& audioClipPath);
    void PlaySound(const std::string& audioClipPath, bool loop);
    void PlaySound(const std::string& audioClipPath, bool loop, float volume);
    // Positioned at `sourceTransform` (followed while it lives); not positioned when it is null.
    void PlaySound(const std::string& audioClipPath, bool loop, float volume, engine::Node* sourceTransform);

    // Nothing when the global UI sound volume is 0 or less (the clip is not loaded); else volume 1.
    void PlayUI(const std::string& audioClipPath);
    void PlayUI(const std::string& audioClipPath, bool loop);
    void PlayUI(const std::string& audioClipPath, bool loop, float volume);

    // Stop all audio of the category over `fadeTime` seconds; the path is not used.
    static void StopMusic(const std::string& audioClipPath, float fadeTime);
    static void StopSound(const std::string& audioClipPath, float fadeTime);
    static void StopUI(const std::string& audioClipPath, float fadeTime);
    static void StopAllMusic();
    // With `fade`, each music fades out over its own fade-out time.
    static void StopAllMusic(bool fade);
    static void StopAllSounds();
    static void StopAllUI();
    void StopAll();

    void PauseAll();
    void PauseAllMusic();
    void PauseAllSounds();
    void PauseAllUI();
    void ResumeAll();
    void ResumeAllMusic();
    void ResumeAllSounds();
    void ResumeAllUI();

    void SetSoundPitch(float pitch);
    // Master volume, clamped, not stored.
    void SetGlobalVolume(float volume);
    // Clamped, stored, and the global music volume (the playing music follows).
    void SetMusicVolume(float volume);
    // Clamped, stored, and the global sound and UI sound volumes.
    void SetSoundVolume(float volume);
    void SetMusicValue(float v);
    void SetSoundValue(float v);
    float GetMusicValue() const;
    float GetSoundValue() const;

    const std::string& nextPath() const { return m_nextPath; }
    float nextTime = 0;  // NextMusic's fade-out
    size_t cachedClipCount() const { return dic.size(); }

    void Start() override;
    void OnDestroy() override;

  private:
    struct Cached {
        std::shared_ptr<Strata::Asset> asset;
        std::shared_ptr<engine::AudioClip> clip;
    };
    void PlayMusicWith(const std::string& path, float volume, bool loop, bool persist, float fadeIn,
                       float fadeOut);
    int PlayIn(audio::Category category, const std::string& path, float volume, bool loop,
               engine::Node* source);
    bool NextMusicPending() const;
    engine::Routine PlayNextMusicLater();
    static void Forget(Cached& cached);

    std::map<std::string, Cached> dic;
    std::string m_nextPath;
    int m_nextMusicId = 0;       // the music PlayNextMusic started
    bool m_nextWaiting = false;  // NextMusic's delay runs
};

}  // namespace LuaFramework
