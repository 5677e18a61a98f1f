#pragma once
// Managers of the framework that the registry holds by name only: nothing in the host relies on their
// behaviour beyond their existence.
#include "engine/component.h"

namespace host {

class TimerManager : public engine::Component {};
class NetworkManager : public engine::Component {};
class ResourceManager : public engine::Component {};
class ThreadManager : public engine::Component {};
class DebugManager : public engine::Component {};
// The framework's view of update messages, added to "GlobalGenerator" when that object exists.
class AppView : public engine::Component {};

}  // namespace host
