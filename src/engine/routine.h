#pragma once
// Routines: step-wise work written as C++20 coroutines and resumed by the engine once per frame.
//
//   Routine Blink(Node* n) {
//       while (true) { n->SetActive(!n->activeSelf()); co_await WaitForSeconds{0.5}; }
//   }
//   component->StartRoutine(Blink(node));
//
// Waits: NextFrame, EndOfFrame, WaitForSeconds (game time, stops at time scale 0), WaitForSecondsRealtime,
// WaitUntil (a predicate checked each frame), another Routine (runs nested until it ends), and any object
// (or pointer to one) with an `isDone()` member, such as operations, loadables and web requests.
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "engine/object.h"

namespace engine {

class Component;

using RoutineId = uint64_t;

struct WaitCondition {
    enum class Kind { None, NextFrame, EndOfFrame, GameTime, RealTime, Predicate };
    Kind kind = Kind::None;
    double until = 0;
    int64_t frame = 0;
    std::function<bool()> predicate;
};

struct RoutineState;

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }

    Handle handle() const { return m_handle; }
    bool done() const { return !m_handle || m_handle.done(); }

    // Awaiting a routine runs it nested: the awaiting routine resumes when it ends.
    bool await_ready() const noexcept { return done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

  private:
    Handle m_handle;
};

template <class T>
concept HasIsDone = requires(const T& t) {
    { t.isDone() } -> std::convertible_to<bool>;
};
template <class T>
concept PointsToIsDone = requires(const T& t) {
    { t->isDone() } -> std::convertible_to<bool>;
};

// Suspends the routine until the scheduler finds its condition true.
struct ConditionAwaiter {
    WaitCondition condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

struct NextFrame : ConditionAwaiter {
    NextFrame() { condition.kind = WaitCondition::Kind::NextFrame; }
};
struct EndOfFrame : ConditionAwaiter {
    EndOfFrame() { condition.kind = WaitCondition::Kind::EndOfFrame; }
};
struct WaitForSeconds : ConditionAwaiter {
    explicit WaitForSeconds(double seconds) {
        condition.kind = WaitCondition::Kind::GameTime;
        condition.until = seconds;
    }
};
struct WaitForSecondsRealtime : ConditionAwaiter {
    explicit WaitForSecondsRealtime(double seconds) {
        condition.kind = WaitCondition::Kind::RealTime;
        condition.until = seconds;
    }
};
struct WaitUntil : ConditionAwaiter {
    explicit WaitUntil(std::function<bool()> predicate) {
        condition.kind = WaitCondition::Kind::Predicate;
        condition.predicate = std::move(predicate);
    }
    bool await_ready() const { return condition.predicate(); }
};

struct Routine::promise_type {
    RoutineState* state = nullptr;
    Handle continuation;  // the routine that awaits this one, if nested

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    template <class T>
    decltype(auto) await_transform(T&& awaited) {
        using U = std::remove_cvref_t<T>;
        if constexpr (HasIsDone<U> && !std::derived_from<U, ConditionAwaiter> && !std::same_as<U, Routine>) {
            return WaitUntil([&awaited] { return static_cast<bool>(awaited.isDone()); });
        } else if constexpr (PointsToIsDone<U>) {
            // A null pointer names nothing to wait for: the routine goes on at once.
            auto* p = awaited ? &*awaited : nullptr;
            return WaitUntil([p] { return !p || static_cast<bool>(p->isDone()); });
        } else {
            return std::forward<T>(awaited);
        }
    }
};

// One started routine chain, owned by the engine's scheduler.
struct RoutineState {
    RoutineId id = 0;
    Routine top;
    Routine::Handle leaf;  // innermost running routine of the chain
    WaitCondition wait;
    bool finished = false;
    bool owned = false;       // started on a component (else on the engine itself)
    Handle<Component> owner;  // for the log line of a failure; empty once the owner is destroyed
};

}  // namespace engine
