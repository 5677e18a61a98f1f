/*
 * Configures the audio system from the command line's choices and later shuts it down, turning a
 * failure at either end into a message and false.
 */
#include "app/audio_output.h"

#include <cstdio>

#include "audio/audio_system.h"

namespace app {

bool StartAudio(const char* program, const std::string& audioOut, bool mute) {
    audio::OutputSettings settings;
    settings.kind = audioOut.empty() ? audio::OutputKind::Auto : audio::OutputKind::WavFile;
    settings.wavPath = audioOut;
    settings.mute = mute;
    // Must come before Instance(), whose output is tested next.
    audio::AudioSystem::Configure(settings);
    if (audio::AudioSystem::Instance().hasOutput()) return true;
    std::fprintf(stderr, "%s: cannot open the sound output%s\n", program,
                 audioOut.empty() ? "" : (" " + audioOut).c_str());
    return false;
}

bool CloseAudio(const char* program) {
    const audio::AudioSystem* system = audio::AudioSystem::Existing();
    // Taken before Shutdown(), because the failure message still needs the description afterwards.
    const std::string where = system && system->hasOutput() ? system->outputDescription() : "";
    if (audio::AudioSystem::Shutdown()) return true;
    std::fprintf(stderr, "%s: cannot write the sound into %s\n", program, where.c_str());
    return false;
}

}  // namespace app
