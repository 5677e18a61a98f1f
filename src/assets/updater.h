#pragma once
// The asset system's frame driver. Every frame, in order: note the frame's start time; advance the
// downloads; advance the loadables and unload idle ones; advance the operations; run the `update`
// callbacks. Loadables and operations share a time slice of `maxUpdateTimeSlice` seconds of real time
// (a steady clock, not the engine's clock): once it is used up (`busy`), the rest waits for the next
// frame; the download step is not sliced. Destroying the Updater cancels and forgets every download.
// Main thread only.
#include <functional>
#include <vector>

#include "engine/component.h"

namespace engine {
class Engine;
}

namespace Strata {

class Updater : public engine::Component {
  public:
    static inline double maxUpdateTimeSlice = 0.01;
    // Seconds since start-up (steady clock) when the current frame's update began.
    static inline double time = 0;

    // True once `maxUpdateTimeSlice` or more seconds have passed since `time`.
    static bool busy();
    // Seconds since start-up on the steady clock that `time` and `busy` use.
    static double Now();

    // The `update` chain, run after the frame's work. Returns an id for RemoveUpdateCallback.
    static int AddUpdateCallback(std::function<void()> callback);
    static void RemoveUpdateCallback(int id);

    // The start-up hook: gives a new surviving node "Updater" an Updater unless some node carries one.
    static Updater* EnsureCreated(engine::Engine& engine);

    void Update() override;
    void OnDestroy() override;

  private:
    struct Callback {
        int id;
        std::function<void()> callback;
    };
    static inline std::vector<Callback> s_callbacks;
    static inline int s_nextCallbackId = 1;
};

}  // namespace Strata
