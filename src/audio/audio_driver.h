#pragma once
// The component that runs the sound package's frame step (AudioSystem::Update) in LateUpdate, after the
// frame's scripts have started and stopped their audio. It lives on a node "AudioDriver" that survives
// scene loads.
#include "engine/component.h"

namespace audio {

class AudioDriver : public engine::Component {
  public:
    void LateUpdate() override;
};

// Adds the driver to the current engine unless it has one; nothing without an engine.
void EnsureAudioDriver();

}  // namespace audio
