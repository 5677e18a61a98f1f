#pragma once
// Loadables: reference-counted resources with a small state machine that the frame driver advances once
// per frame (manifest files, bundles, dependency sets, assets, raw files, scenes and scene objects).
//
// Reference counts (main thread only):
//   Load()     takes one reference, for the caller; queues the object on `Loading` and starts it when it
//              waits. A Load() of a finished object queues it again so that it passes Complete() once
//              more (that delivers a completion callback added by a later request).
//   Release()  the holder of a reference gives it back, exactly once; at zero the object goes to its
//              class's idle list and is unloaded in a later frame, inside the frame's time slice, unless
//              it was taken again meanwhile. After keepAliveOnLoad it changes nothing.
//   Complete() runs once per Load() that reached a finished state; a failed load logs its error and
//              gives back the reference its Load() took, so its owner must not release it again.
//
// Objects are shared: `Loading`, the idle lists, the caches and the callers hold std::shared_ptr; the
// reference count, not the shared_ptr, decides when an object is unloaded.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Strata {

enum class LoadableStatus {
    Wait = 0,
    Loading = 1,
    DependentLoading = 2,
    SuccessToLoad = 3,
    FailedToLoad = 4,
    Unloaded = 5,
    CheckVersion = 6,
    Downloading = 7,
};

const char* LoadableStatusName(LoadableStatus status);

class Reference {
  public:
    std::int32_t count = 0;
    void Retain() { ++count; }
    void Release() { --count; }
    bool unused() const { return count <= 0; }
};

class Loadable : public std::enable_shared_from_this<Loadable> {
  public:
    virtual ~Loadable() = default;

    Reference reference;
    LoadableStatus status = LoadableStatus::Wait;
    std::string pathOrURL;
    bool mustCompleteOnNextFrame = false;  // a synchronous load was asked for
    std::string error;
    bool keepAliveOnLoad = false;  // once set, Release() has no effect
    float progress = 0;

    bool isDone() const {
        return status == LoadableStatus::SuccessToLoad || status == LoadableStatus::FailedToLoad ||
               status == LoadableStatus::Unloaded;
    }
    std::int32_t referenceCount() const { return reference.count; }
    // Enumerator form for routines and scripts: true while the load runs.
    bool MoveNext() const { return !isDone(); }

    void Load();
    void Release();
    void Unload();
    void Finish(std::string errorCode = {});
    void Complete();
    void Update() { OnUpdate(); }
    // Finishes the load on the calling thread (blocking). Returns an error text for a class that cannot
    // load synchronously; the load's own failures end in `error` as usual.
    virtual std::string LoadImmediate();

    // The frame step: advances `Loading` in order, then unloads the idle objects class by class (assets,
    // scenes, scene objects, bundles, raw files, manifest files); stops when the frame's time slice is
    // used up.
    static void UpdateLoadables();
    static void Add(std::shared_ptr<Loadable> loadable);
    // The objects queued for the next frame steps, in order of their Load() calls.
    static const std::vector<std::shared_ptr<Loadable>>& Loading();
    // Forgets every queued, idle and cached loadable of every class without unloading (tests).
    static void ClearAll();

    // The class name used in log lines.
    virtual std::string_view typeName() const = 0;

  protected:
    virtual void OnUpdate() {}
    virtual void OnLoad() {}
    virtual void OnUnload() {}
    virtual void OnComplete() {}
    virtual void OnUnused() {}
};

}  // namespace Strata
