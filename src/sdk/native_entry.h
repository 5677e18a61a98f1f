#pragma once
// One native entry point, bound by its exact name at its first call and cached from then on.
//
// A missing entry point fails the call: it is logged as "Unable to find method for p/invoke: '<name>'"
// and the call returns false (no result) or an empty optional. Call() instead throws
// EntryPointNotFound with that text, which the scripts' bindings turn into a Lua error. A missing entry
// point is looked up again at the next call.
// Threads: any.
#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/engine_log.h"
#include "sdk/native_library.h"

namespace Kvo {

class EntryPointNotFound : public std::runtime_error {
  public:
    explicit EntryPointNotFound(const std::string& name)
        : std::runtime_error("Unable to find method for p/invoke: '" + name + "'") {}
};

template <class Signature>
class NativeEntry;

template <class R, class... Args>
class NativeEntry<R(Args...)> {
  public:
    using Function = R (*)(Args...);
    // True when the call was made (void entry points), else the native result when it was made.
    using Result = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

    constexpr explicit NativeEntry(const char* name, NativeLibrary* library = nullptr)
        : m_name(name), m_library(library) {}

    const char* name() const { return m_name; }

    Result operator()(Args... args) {
        Function function = Bind();
        if constexpr (std::is_void_v<R>) {
            if (!function) return false;
            function(args...);
            return true;
        } else {
            if (!function) return std::nullopt;
            return function(args...);
        }
    }

    // The native result; a missing entry point throws EntryPointNotFound instead of logging.
    R Call(Args... args) {
        Function function = Lookup();
        if (!function) throw EntryPointNotFound(m_name);
        return function(args...);
    }

    // The bound entry point, or null after logging that it is missing.
    Function Bind() {
        Function function = Lookup();
        if (!function)
            engine::EngineLog::Error(std::string("Unable to find method for p/invoke: '") + m_name + "'");
        return function;
    }

  private:
    Function Lookup() {
        Function function = m_function.load(std::memory_order_acquire);
        if (function) return function;
        NativeLibrary& library = m_library ? *m_library : NativeLibrary::Kvocore();
        function = reinterpret_cast<Function>(library.Find(m_name));
        if (function) m_function.store(function, std::memory_order_release);
        return function;
    }

    const char* m_name;
    NativeLibrary* m_library;
    std::atomic<Function> m_function{nullptr};
};

}  // namespace Kvo

// A class's private binding of one entry point, named exactly like it (an area's static member).
#define GAMEHOST_NATIVE_ENTRY(name) static inline ::Kvo::NativeEntry<decltype(::name)> name{#name};
