#pragma once
// The scene switcher with its loading screen ("LevelManager").
#include "engine/component.h"

namespace host {

class LevelManager : public engine::Component {};

}  // namespace host
