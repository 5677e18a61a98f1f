// Lua bindings of the sound manager: every operation under its own name, the overloads chosen by argument
// count, the stop calls of the categories static as the scripts call them (SoundManager.StopMusic(...)).
#include "sound/lua_bindings.h"

#include <string>

#include "lua/class_binder.h"
#include "lua/state.h"
#include "sound/sound_manager.h"

namespace LuaFramework {

// Overloaded methods are wrapped in lambdas, since a bare &S::PlayMusic would not say which
// overload is meant; methods with a single form are bound by member pointer. The number of
// parameters is what tells two entries of one name apart, so a new overload needs a count not yet
// used under its name.
void RegisterSoundBindings(lua::State& state) {
    using S = SoundManager;
    using Path = const std::string&;
    // LoadAudioClip hands out a raw pointer: the shared pointer it came from ends with the call,
    // and the manager's cache is what still holds the clip. It is null when the clip cannot be
    // loaded. The one-argument NextMusic passes false for an argument that NextMusic ignores.
    // nextTime is bound as the member that NextMusic reads for its fade-out, nextPath through a
    // const getter.
    lua::Class<S>(state, "LuaFramework", "SoundManager")
        .Base<engine::Component>()
        .Method("LoadAudioClip", [](S& self, Path path) { return self.LoadAudioClip(path).get(); })
        .Method("PlayMusic", [](S& self, Path path) { self.PlayMusic(path); })
        .Method("PlayMusic", [](S& self, Path path, float volume, bool loop,
                                bool persist) { self.PlayMusic(path, volume, loop, persist); })
        .Method("PlayMusic",
                [](S& self, Path path, float volume, bool loop, bool persist, float fadeIn, float fadeOut) {
                    // Six arguments set both fades, in seconds. The four-argument form passes 0
                    // for both, and the one-argument form uses 2 s for each.
                    self.PlayMusic(path, volume, loop, persist, fadeIn, fadeOut);
                })
        .Method("NextMusic", &S::NextMusic)
        .Method("NextMusic", [](S& self, Path path) { self.NextMusic(path, false); })
        .Method("PlayNextMusic", &S::PlayNextMusic)
        .Method("StopLastMusic", &S::StopLastMusic)
        .Method("PlaySound", [](S& self, Path path) { self.PlaySound(path); })
        .Method("PlaySound", [](S& self, Path path, bool loop) { self.PlaySound(path, loop); })
        .Method("PlaySound",
                [](S& self, Path path, bool loop, float volume) { self.PlaySound(path, loop, volume); })
        .Method("PlaySound",
                [](S& self, Path path, bool loop, float volume, engine::Node* sourceTransform) {
                    // A null node plays the sound unpositioned, just as the three-argument form
                    // does, which passes nullptr itself.
                    self.PlaySound(path, loop, volume, sourceTransform);
                })
        .Method("PlayUI", [](S& self, Path path) { self.PlayUI(path); })
        .Method("PlayUI", [](S& self, Path path, bool loop) { self.PlayUI(path, loop); })
        .Method("PlayUI",
                [](S& self, Path path, bool loop, float volume) { self.PlayUI(path, loop, volume); })
        .Static("StopMusic", &S::StopMusic)
        .Static("StopSound", &S::StopSound)
        .Static("StopUI", &S::StopUI)
        .Static("StopAllMusic", [] { S::StopAllMusic(); })
        .Static("StopAllMusic", [](bool fade) { S::StopAllMusic(fade); })
        .Static("StopAllSounds", &S::StopAllSounds)
        .Static("StopAllUI", &S::StopAllUI)
        .Method("StopAll", &S::StopAll)
        .Method("PauseAll", &S::PauseAll)
        .Method("PauseAllMusic", &S::PauseAllMusic)
        .Method("PauseAllSounds", &S::PauseAllSounds)
        .Method("PauseAllUI", &S::PauseAllUI)
        .Method("ResumeAll", &S::ResumeAll)
        .Method("ResumeAllMusic", &S::ResumeAllMusic)
        .Method("ResumeAllSounds", &S::ResumeAllSounds)
        .Method("ResumeAllUI", &S::ResumeAllUI)
        .Method("SetSoundPitch", &S::SetSoundPitch)
        .Method("SetGlobalVolume", &S::SetGlobalVolume)
        .Method("SetMusicVolume", &S::SetMusicVolume)
        .Method("SetSoundVolume", &S::SetSoundVolume)
        .Method("SetMusicValue", &S::SetMusicValue)
        .Method("SetSoundValue", &S::SetSoundValue)
        .Method("GetMusicValue", &S::GetMusicValue)
        .Method("GetSoundValue", &S::GetSoundValue)
        .Field("nextTime", &S::nextTime)
        .Property("nextPath", &S::nextPath);
}

}  // namespace LuaFramework
