/*
 * Keeps one process-wide thread id, at first that of the thread running static initialisation, and
 * compares callers with it.
 */
#include "engine/main_thread.h"

#include <atomic>
#include <thread>

namespace engine {
namespace {
std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};
}

void SetMainThread() {
    g_mainThread.store(std::this_thread::get_id());
}
bool IsMainThread() {
    return g_mainThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // namespace engine
