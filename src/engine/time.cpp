/*
 * Forwards each read to the current engine's clock, or to a default clock when there is no engine.
 */
#include "engine/time.h"

#include "engine/engine.h"

namespace engine {
namespace {
// Reads zero throughout, except that timeScale is 1.
const Clock kNoClock;
const Clock& Current() {
    return Engine::Current() ? Engine::Current()->clock() : kNoClock;
}
}  // namespace

double Time::time() {
    return Current().time;
}
double Time::deltaTime() {
    return Current().deltaTime;
}
double Time::unscaledDeltaTime() {
    return Current().unscaledDeltaTime;
}
double Time::realtimeSinceStartup() {
    return Current().realtime;
}
int64_t Time::frameCount() {
    return Current().frameCount;
}
double Time::timeScale() {
    return Current().timeScale;
}
void Time::SetTimeScale(double scale) {
    // A negative scale becomes 0, which stops game time; without an engine the call does nothing.
    if (Engine::Current()) Engine::Current()->clock().timeScale = scale < 0 ? 0 : scale;
}

}  // namespace engine
