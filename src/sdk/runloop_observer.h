#pragma once
// One work item of the run loop: queued from any thread, run once on the main thread.
namespace host {

class RunloopObserver {
  public:
    virtual ~RunloopObserver() = default;

    // The work; runs on the main thread during the run loop's drain.
    virtual void Operate() {}
    // Clears the item before it goes back to its recycle pool.
    virtual void Reset() {}

    // Return the item to its type's recycle pool after it has run.
    bool recycle = false;
};

}  // namespace host
