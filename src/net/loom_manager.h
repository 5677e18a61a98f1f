#pragma once
// The main-thread dispatcher used by HTTP requests ("Loom").
#include "engine/component.h"

namespace host {

class LoomManager : public engine::Component {};

}  // namespace host
