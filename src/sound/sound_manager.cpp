/*
 * Turns requests by resource path into clips and hands them to the one AudioSystem, which does the
 * playing and fading. Sound and UI calls meet in PlayIn, music calls in PlayMusicWith; both get
 * their clip from LoadAudioClip, whose cache holds one asset reference per path. The m_next
 * members carry a delayed music change from NextMusic through its routine to PlayMusicWith.
 * Volumes live both in the stored settings and in the AudioSystem, and Start copies the stored
 * ones over, so the player's choice applies only once it has run.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_log.h"
#include "engine/routine.h"
#include "engine/stored_settings.h"
#include "framework/app_const.h"
#include "resources/resource_mgr_ex.h"

namespace LuaFramework {
namespace {

using audio::AudioSystem;
using audio::Category;
using engine::StoredSettings;

constexpr float kMusicFadeSeconds = 2;

// NaN and infinities are refused (logged) rather than stored or mixed.
bool Usable(float volume, const char* operation) {
    if (std::isfinite(volume)) return true;
    engine::EngineLog::Warning(std::string("SoundManager.") + operation + ": volume " +
                               std::to_string(volume) + " refused");
    return false;
}

// Saves with each change, so a stored volume does not wait for a later Save.
void Store(const std::string& key, float value) {
    StoredSettings::SetFloat(key, value);
    StoredSettings::Save();
}

}  // namespace

std::string SoundManager::MusicKey() {
    return host::AppConst::AppPrefix + "Music";
}

std::string SoundManager::SoundKey() {
    return host::AppConst::AppPrefix + "Sound";
}

// NaN fails both comparisons and would come back unchanged, so the setters ask Usable first.
// 0.0005 gives 0, 0.9995 gives 1, and 0.5 stays 0.5.
float SoundManager::Clamp(float volume) {
    if (volume < 0.001f) return 0;
    if (volume > 0.999f) return 1;
    return volume;
}

// UI sounds have no stored value of their own: they take the sound value here, as they do in
// SetSoundVolume.
void SoundManager::Start() {
    AudioSystem& a = AudioSystem::Instance();
    a.SetCategoryVolume(Category::Music, GetMusicValue());
    a.SetCategoryVolume(Category::Sound, GetSoundValue());
    a.SetCategoryVolume(Category::UI, GetSoundValue());
}

// Gives back the reference of each entry before the map that records them is emptied.
void SoundManager::OnDestroy() {
    for (auto& [path, cached] : dic) Forget(cached);
    dic.clear();
}

// ------------------------------------------------------------------------------------------ clips

void SoundManager::Forget(Cached& cached) {
    // An unloaded asset has no reference of ours left to give back.
    if (cached.asset && cached.asset->status != Strata::LoadableStatus::Unloaded) cached.asset->Release();
    // The emptied entry holds no asset, so a second Forget on it would release nothing.
    cached = Cached();
}

// A path is cached with a loaded clip (returned, no new reference taken), cached with an unloaded
// one (dropped, then loaded again), or not cached (loaded).
std::shared_ptr<engine::AudioClip> SoundManager::LoadAudioClip(const std::string& path) {
    auto found = dic.find(path);
    if (found != dic.end() && found->second.clip && found->second.clip->isLoaded()) return found->second.clip;
    // The stale entry goes first: a reload that fails then leaves nothing behind, and the new
    // entry cannot overwrite a reference not yet given back.
    if (found != dic.end()) {
        Forget(found->second);
        dic.erase(found);
    }
    using ResManager::ResourceMgrEx;
    const std::string assetPath = ResourceMgrEx::ResPath(ResourceMgrEx::AudioName(path), "");
    auto asset = ResourceMgrEx::Instance().LoadAsset(assetPath, engine::AssetType::AudioClip);
    auto clip = asset ? asset->Get<engine::AudioClip>() : nullptr;
    // Reached with no asset, with a failed one, or with one that yields no AudioClip. Nothing is
    // cached, so the next call tries the load again.
    if (!clip) {
        if (asset && asset->error.empty()) asset->Release();  // a failed asset gave its reference back
        engine::EngineLog::Warning("找不到音频文件:" + path);
        return nullptr;
    }
    // From here the reference taken by the load belongs to this entry, and Forget gives it back.
    dic[path] = Cached{asset, clip};
    return clip;
}

// ------------------------------------------------------------------------------------------ play

int SoundManager::PlayIn(Category category, const std::string& path, float volume, bool loop,
                         engine::Node* source) {
    auto clip = LoadAudioClip(path);
    // 0 stands for nothing started. PlaySound and PlayUI drop the id.
    if (!clip) return 0;
    audio::PlayOptions options;
    options.volume = volume;
    options.loop = loop;
    options.source = source;
    // A UI sound belongs to the UI, not to a scene: the click of a button that changes the scene plays on.
    options.persist = category == Category::UI;
    return AudioSystem::Instance().Play(category, clip, options);
}

void SoundManager::PlayMusicWith(const std::string& path, float volume, bool loop, bool persist, float fadeIn,
                                 float fadeOut) {
    auto clip = LoadAudioClip(path);
    if (!clip) return;
    AudioSystem& a = AudioSystem::Instance();
    audio::PlayOptions options;
    // With the music volume at 0.5, a request for 0.8 plays at 0.5 and one for 0.3 stays at 0.3.
    options.volume = std::min(volume, a.categoryVolume(Category::Music));
    options.loop = loop;
    options.persist = persist;
    options.fadeInSeconds = fadeIn;
    options.fadeOutSeconds = fadeOut;
    const int id = a.Play(Category::Music, clip, options);
    // Lets NextMusicPending find this music. The path decides, so a direct PlayMusic of the
    // requested path is recorded too.
    if (path == m_nextPath) m_nextMusicId = id;
}

void SoundManager::PlayMusic(const std::string& audioClipPath) {
    PlayMusicWith(audioClipPath, AudioSystem::Instance().categoryVolume(Category::Music), true, true,
                  kMusicFadeSeconds, kMusicFadeSeconds);
}

void SoundManager::PlayMusic(const std::string& audioClipPath, float volume, bool loop, bool persist) {
    PlayMusicWith(audioClipPath, volume, loop, persist, 0, 0);
}

void SoundManager::PlayMusic(const std::string& audioClipPath, float volume, bool loop, bool persist,
                             float fadeInSeconds, float fadeOutSeconds) {
    PlayMusicWith(audioClipPath, volume, loop, persist, fadeInSeconds, fadeOutSeconds);
}

// True while the delay runs, and after it as long as the recorded music exists and is not
// stopping. Music that has ended or is fading out can therefore be asked for again.
bool SoundManager::NextMusicPending() const {
    if (m_nextWaiting) return true;
    const auto music = AudioSystem::Instance().Find(m_nextMusicId);
    return music && !music->stopping;
}

void SoundManager::NextMusic(const std::string& audioClipPath, bool /*wait*/) {
    if (audioClipPath == m_nextPath && NextMusicPending()) return;
    m_nextPath = audioClipPath;
    // The old id belongs to the former request; PlayMusicWith records the new one after the delay.
    m_nextMusicId = 0;
    AudioSystem::Instance().StopCategory(Category::Music, nextTime);
    m_nextWaiting = true;
    StartRoutine(PlayNextMusicLater());
}

engine::Routine SoundManager::PlayNextMusicLater() {
    // The path is not passed in: PlayNextMusic reads m_nextPath after the wait, so it plays
    // whatever was requested last by then.
    co_await engine::WaitForSecondsRealtime{kNextMusicDelay};
    // The flag covers only the delay; from here on NextMusicPending goes by m_nextMusicId.
    m_nextWaiting = false;
    PlayNextMusic();
}

// Scripts can also call this directly, which skips the fade-out and delay of NextMusic. The
// one-path PlayMusic makes the new music loop, persist and fade in over 2 s.
void SoundManager::PlayNextMusic() {
    StopLastMusic();
    PlayMusic(m_nextPath);
}

void SoundManager::StopLastMusic() {
    AudioSystem& a = AudioSystem::Instance();
    // An id of 0 means there is no last music, and nothing is removed.
    if (const int id = a.lastMusicId()) a.Remove(id);
}

void SoundManager::PlaySound(const std::string& audioClipPath) {
    PlayIn(Category::Sound, audioClipPath, 1, false, nullptr);
}

void SoundManager::PlaySound(const std::string& audioClipPath, bool loop) {
    PlayIn(Category::Sound, audioClipPath, 1, loop, nullptr);
}

// The volume goes on as given; the cap by the category volume in PlayMusicWith has no counterpart
// here.
void SoundManager::PlaySound(const std::string& audioClipPath, bool loop, float volume) {
    PlayIn(Category::Sound, audioClipPath, volume, loop, nullptr);
}

void SoundManager::PlaySound(const std::string& audioClipPath, bool loop, float volume,
                             engine::Node* sourceTransform) {
    PlayIn(Category::Sound, audioClipPath, volume, loop, sourceTransform);
}

void SoundManager::PlayUI(const std::string& audioClipPath) {
    // Only this overload looks at the UI volume; the other two load the clip and play it even at
    // 0.
    if (AudioSystem::Instance().categoryVolume(Category::UI) <= 0) return;
    PlayUI(audioClipPath, false, 1);
}

void SoundManager::PlayUI(const std::string& audioClipPath, bool loop) {
    PlayUI(audioClipPath, loop, 1);
}

void SoundManager::PlayUI(const std::string& audioClipPath, bool loop, float volume) {
    // PlayIn loads the clip once more but finds it in the cache, so no second reference is taken.
    // On failure this warning follows the one from LoadAudioClip.
    if (!LoadAudioClip(audioClipPath)) {
        engine::EngineLog::Warning("-------AudioClip null return " + audioClipPath);
        return;
    }
    PlayIn(Category::UI, audioClipPath, volume, loop, nullptr);
}

// ------------------------------------------------------------------------------------------ stop, pause

void SoundManager::StopMusic(const std::string&, float fadeTime) {
    AudioSystem::Instance().StopCategory(Category::Music, fadeTime);
}
void SoundManager::StopSound(const std::string&, float fadeTime) {
    AudioSystem::Instance().StopCategory(Category::Sound, fadeTime);
}
void SoundManager::StopUI(const std::string&, float fadeTime) {
    AudioSystem::Instance().StopCategory(Category::UI, fadeTime);
}
void SoundManager::StopAllMusic() {
    StopAllMusic(false);
}
void SoundManager::StopAllMusic(bool fade) {
    // No value and 0 differ: with no value, music started by the one-path PlayMusic fades over its
    // own 2 s, while 0 leaves no fade.
    AudioSystem::Instance().StopCategory(Category::Music, fade ? std::nullopt : std::optional<float>(0));
}
void SoundManager::StopAllSounds() {
    AudioSystem::Instance().StopCategory(Category::Sound, 0);
}
void SoundManager::StopAllUI() {
    AudioSystem::Instance().StopCategory(Category::UI, 0);
}
void SoundManager::StopAll() {
    AudioSystem::Instance().StopAll();
}

void SoundManager::PauseAll() {
    AudioSystem::Instance().PauseAll();
}
void SoundManager::PauseAllMusic() {
    AudioSystem::Instance().Pause(Category::Music);
}
void SoundManager::PauseAllSounds() {
    AudioSystem::Instance().Pause(Category::Sound);
}
void SoundManager::PauseAllUI() {
    AudioSystem::Instance().Pause(Category::UI);
}
void SoundManager::ResumeAll() {
    AudioSystem::Instance().ResumeAll();
}
void SoundManager::ResumeAllMusic() {
    AudioSystem::Instance().Resume(Category::Music);
}
void SoundManager::ResumeAllSounds() {
    AudioSystem::Instance().Resume(Category::Sound);
}
void SoundManager::ResumeAllUI() {
    AudioSystem::Instance().Resume(Category::UI);
}

// ------------------------------------------------------------------------------------------ volumes

void SoundManager::SetSoundPitch(float pitch) {
    AudioSystem::Instance().SetPitch(pitch);
}

void SoundManager::SetGlobalVolume(float volume) {
    if (Usable(volume, "SetGlobalVolume")) AudioSystem::Instance().SetGlobalVolume(Clamp(volume));
}

void SoundManager::SetMusicVolume(float volume) {
    if (!Usable(volume, "SetMusicVolume")) return;
    // Clamped before both uses, so the stored and the live volume agree: 1.4 is stored and played
    // as 1.
    volume = Clamp(volume);
    Store(MusicKey(), volume);
    AudioSystem::Instance().SetCategoryVolume(Category::Music, volume);
}

void SoundManager::SetSoundVolume(float volume) {
    if (!Usable(volume, "SetSoundVolume")) return;
    volume = Clamp(volume);
    Store(SoundKey(), volume);
    AudioSystem::Instance().SetCategoryVolume(Category::Sound, volume);
    AudioSystem::Instance().SetCategoryVolume(Category::UI, volume);
}

// Writes the setting only: the value is not clamped, and the playing music does not change. The
// live volume follows at the next Start or through SetMusicVolume.
void SoundManager::SetMusicValue(float v) {
    if (Usable(v, "SetMusicValue")) Store(MusicKey(), v);
}

void SoundManager::SetSoundValue(float v) {
    if (Usable(v, "SetSoundValue")) Store(SoundKey(), v);
}

// Reads the stored setting, not the live category volume, which can differ after SetMusicValue.
float SoundManager::GetMusicValue() const {
    return StoredSettings::GetFloat(MusicKey(), kDefaultValue);
}

float SoundManager::GetSoundValue() const {
    return StoredSettings::GetFloat(SoundKey(), kDefaultValue);
}

}  // namespace LuaFramework
