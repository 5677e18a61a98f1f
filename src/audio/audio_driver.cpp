/*
 * Ties sound to the engine's frame loop: one component, kept across scene loads, hands the frame
 * clock to the audio system and does nothing while none exists.
 */
#include "audio/audio_driver.h"

#include "audio/audio_system.h"
#include "engine/engine.h"

namespace audio {

void AudioDriver::LateUpdate() {
    if (AudioSystem* system = AudioSystem::Existing()) system->Update(engine().clock());
}

void EnsureAudioDriver() {
    static engine::Handle<AudioDriver> driver;
    engine::Engine* engine = engine::Engine::Current();
    if (driver || !engine) return;
    engine::Node* node = engine->CreateNode("AudioDriver");
    engine->DontDestroyOnLoad(node);
    driver = node->AddComponent<AudioDriver>();
}

}  // namespace audio
