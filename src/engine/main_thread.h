#pragma once
// Identity of the main thread: nodes, components, Lua and the UI are touched only there.
#include <cassert>

namespace engine {

// Marks the calling thread as the main thread (the engine does this when it is created).
void SetMainThread();
bool IsMainThread();

#define GAMEHOST_ASSERT_MAIN_THREAD() assert(::engine::IsMainThread())

}  // namespace engine
