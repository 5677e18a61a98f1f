#pragma once
// One native entry point, bound by its exact name at its first call and cached from then on.
//
// A missing entry point fails the call: it is logged as "Unable to find method for p/invoke: '<name>'"
// and the call returns false (no result) or an empty optional. It is looked up again at the next call.
// Threads: any.
#include <atomic>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/engine_log.h"
#include "sdk/native_library.h"

namespace Kvo {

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

    // The bound entry point, or null after logging that it is missing.
    Function Bind() {
        Function function = m_function.load(std::memory_order_acquire);
        if (function) return function;
        NativeLibrary& library = m_library ? *m_library : NativeLibrary::Kvocore();
        function = reinterpret_cast<Function>(library.Find(m_name));
        if (!function) {
            engine::EngineLog::Error(std::string("Unable to find method for p/invoke: '") + m_name + "'");
            return nullptr;
        }
        m_function.store(function, std::memory_order_release);
        return function;
    }

  private:
    const char* m_name;
    NativeLibrary* m_library;
    std::atomic<Function> m_function{nullptr};
};

}  // namespace Kvo
