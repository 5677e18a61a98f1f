#pragma once
// The run loop: a process-wide locked queue of work items that any thread may add to and that the main
// thread drains once per frame, in arrival order. Items that ask for it are pooled per concrete type
// (at most MaxRecycle each) so hot paths can reuse them instead of allocating.
//
// Threads: Add, AddObserver and CreateObserverFromRecycle may be called from any thread; Instance, Pop,
// RecycleObserver and the drain run on the main thread only.
#include <deque>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "engine/component.h"
#include "sdk/runloop_observer.h"

namespace host {

class Runloop : public engine::Component {
  public:
    static constexpr int MaxRecycle = 64;

    ~Runloop() override;

    // The single instance; creates the "Runloop" node (under "GameManager" when that exists) when missing.
    // Returns null only when there is no engine to create it in.
    static Runloop* Instance();
    // Queues an item; dropped once the instance was destroyed. Items queued from other threads before
    // the instance exists wait in the queue for it.
    static void Add(std::unique_ptr<RunloopObserver> observer);
    // True from the destruction of the instance until a new one is created.
    static bool IsDestroyed();

    void AddObserver(std::unique_ptr<RunloopObserver> observer);
    // The oldest queued item, or null when the queue is empty.
    std::unique_ptr<RunloopObserver> Pop();
    // The oldest pooled item of exactly this type, or null.
    static std::unique_ptr<RunloopObserver> CreateObserverFromRecycle(std::type_index type);
    template <class T>
    static std::unique_ptr<T> CreateObserverFromRecycle() {
        return std::unique_ptr<T>(static_cast<T*>(CreateObserverFromRecycle(typeid(T)).release()));
    }
    // Resets and pools the item, or drops it when its type's pool is full.
    void RecycleObserver(std::unique_ptr<RunloopObserver> observer);

    // Runs the items queued when it starts, oldest first; items queued meanwhile wait for the next drain.
    void Drain();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    using Queue = std::deque<std::unique_ptr<RunloopObserver>>;

    // The process-wide state. One lock guards the queue, the pools and the instance pointer, so an Add
    // from a callback thread can never race the destruction of the instance. It is never freed: native
    // threads may still add while the process exits.
    struct Shared {
        std::mutex m_lock;
        Queue m_queue;
        std::unordered_map<std::type_index, Queue> m_recycleDict;
        Runloop* s_instance = nullptr;
        bool s_isDestroy = false;
    };
    static Shared& State();
};

}  // namespace host
