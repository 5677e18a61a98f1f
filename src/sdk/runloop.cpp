#include "sdk/runloop.h"

#include <exception>
#include <string>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/main_thread.h"
#include "engine/node.h"

namespace host {

Runloop::Shared& Runloop::State() {
    static Shared* shared = new Shared();
    return *shared;
}

Runloop::~Runloop() {
    Shared& state = State();
    std::lock_guard lock(state.m_lock);
    if (state.s_instance == this) state.s_instance = nullptr;
}

Runloop* Runloop::Instance() {
    GAMEHOST_ASSERT_MAIN_THREAD();
    Shared& state = State();
    {
        std::lock_guard lock(state.m_lock);
        if (state.s_instance) return state.s_instance;
    }
    engine::Engine* current = engine::Engine::Current();
    if (!current) return nullptr;
    engine::Node* node = current->CreateNode("Runloop");
    Runloop* loop = node->AddComponent<Runloop>();
    // Under the game manager it lives as long as the managers do.
    if (engine::Node* gameManager = current->FindNode("GameManager")) node->SetParent(gameManager);
    return loop;
}

void Runloop::Add(std::unique_ptr<RunloopObserver> observer) {
    if (!observer) return;
    Shared& state = State();
    bool create = false;
    {
        std::lock_guard lock(state.m_lock);
        if (state.s_isDestroy) return;
        state.m_queue.push_back(std::move(observer));
        create = !state.s_instance && engine::IsMainThread();
    }
    // Only the main thread may create the instance; other threads leave the item waiting for it.
    if (create) Instance();
}

bool Runloop::IsDestroyed() {
    Shared& state = State();
    std::lock_guard lock(state.m_lock);
    return state.s_isDestroy;
}

void Runloop::AddObserver(std::unique_ptr<RunloopObserver> observer) {
    if (!observer) return;
    Shared& state = State();
    std::lock_guard lock(state.m_lock);
    if (!state.s_isDestroy) state.m_queue.push_back(std::move(observer));
}

std::unique_ptr<RunloopObserver> Runloop::Pop() {
    Shared& state = State();
    std::lock_guard lock(state.m_lock);
    if (state.m_queue.empty()) return nullptr;
    std::unique_ptr<RunloopObserver> item = std::move(state.m_queue.front());
    state.m_queue.pop_front();
    return item;
}

std::unique_ptr<RunloopObserver> Runloop::CreateObserverFromRecycle(std::type_index type) {
    Shared& state = State();
    std::lock_guard lock(state.m_lock);
    auto it = state.m_recycleDict.find(type);
    if (it == state.m_recycleDict.end() || it->second.empty()) return nullptr;
    std::unique_ptr<RunloopObserver> item = std::move(it->second.front());
    it->second.pop_front();
    return item;
}

void Runloop::RecycleObserver(std::unique_ptr<RunloopObserver> observer) {
    if (!observer) return;
    Shared& state = State();
    std::lock_guard lock(state.m_lock);
    const RunloopObserver& item = *observer;  // typeid of a plain reference: nothing to evaluate twice
    Queue& pool = state.m_recycleDict[std::type_index(typeid(item))];
    if (pool.size() >= static_cast<size_t>(MaxRecycle)) return;
    observer->Reset();
    pool.push_back(std::move(observer));
}

void Runloop::Drain() {
    GAMEHOST_ASSERT_MAIN_THREAD();
    // Only the items present now: an item that queues another (or a callback thread that keeps queuing)
    // could otherwise keep the frame from ever ending. Later items run in the next frame.
    size_t present = 0;
    {
        Shared& state = State();
        std::lock_guard lock(state.m_lock);
        present = state.m_queue.size();
    }
    for (; present > 0; --present) {
        std::unique_ptr<RunloopObserver> item = Pop();
        if (!item) return;
        // A failing item ends this frame's drain; the rest run next frame. Nothing escapes the frame.
        try {
            item->Operate();
        } catch (const std::exception& e) {
            engine::EngineLog::Exception(std::string("Runloop item failed: ") + e.what());
            return;
        } catch (...) {
            engine::EngineLog::Exception("Runloop item failed");
            return;
        }
        if (item->recycle) RecycleObserver(std::move(item));
    }
}

void Runloop::Awake() {
    Shared& state = State();
    std::lock_guard lock(state.m_lock);
    if (state.s_instance) return;
    state.s_instance = this;
    state.s_isDestroy = false;
}

void Runloop::Update() {
    // A second Runloop component is inert; only the instance drains.
    if (State().s_instance == this) Drain();
}

void Runloop::OnDestroy() {
    // Queued and pooled items go with the instance; they are freed outside the lock.
    Shared& state = State();
    Queue dropped;
    std::unordered_map<std::type_index, Queue> pools;
    {
        std::lock_guard lock(state.m_lock);
        if (state.s_instance != this) return;
        state.s_instance = nullptr;
        state.s_isDestroy = true;
        dropped.swap(state.m_queue);
        pools.swap(state.m_recycleDict);
    }
}

}  // namespace host
