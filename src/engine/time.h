#pragma once
// Time of the current engine: real time since start-up, scaled game time with a time scale, delta times and
// the frame count. Reads zero when no engine exists.
#include <cstdint>

namespace engine {

struct Clock {
    double realtime = 0;   // seconds since start-up, unaffected by the time scale
    double time = 0;       // game seconds, advanced by delta * timeScale
    double deltaTime = 0;  // game seconds of the last frame
    double unscaledDeltaTime = 0;
    double timeScale = 1;
    int64_t frameCount = 0;

    void Advance(double seconds) {
        realtime += seconds;
        unscaledDeltaTime = seconds;
        deltaTime = seconds * timeScale;
        time += deltaTime;
        ++frameCount;
    }
};

class Time {
  public:
    static double time();
    static double deltaTime();
    static double unscaledDeltaTime();
    static double realtimeSinceStartup();
    static int64_t frameCount();
    static double timeScale();
    static void SetTimeScale(double scale);
};

}  // namespace engine
