#pragma once
// The asset system's switchable log. Formats take numbered holes "{0}", "{1}" and "{1:f4}" (four
// decimals) and write through the engine log while `Loggable` is set. Main thread, or any thread that
// only reads `Loggable`.
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace Strata {

class Logger {
  public:
    static inline bool Loggable = true;

    template <class... Args>
    static void I(std::string_view format, const Args&... args) {
        if (Loggable) Info(Format(format, {Text(args)...}));
    }
    template <class... Args>
    static void W(std::string_view format, const Args&... args) {
        if (Loggable) Warning(Format(format, {Text(args)...}));
    }
    template <class... Args>
    static void E(std::string_view format, const Args&... args) {
        if (Loggable) Error(Format(format, {Text(args)...}));
    }

    // Runs `action` and logs "{name} with {seconds:f4}s.".
    static void T(const std::function<void()>& action, std::string_view name);

    // Fills the holes of `format` with `args`; a hole without an argument stays as written.
    static std::string Format(std::string_view format, std::initializer_list<std::string> args);

    // The text of one argument; numbers with a ":fN" hole are reformatted by Format.
    static std::string Text(std::string_view s) { return std::string(s); }
    static std::string Text(const char* s) { return s; }
    static std::string Text(const std::string& s) { return s; }
    static std::string Text(bool b) { return b ? "True" : "False"; }
    template <std::integral T>
    requires(!std::same_as<T, bool>) static std::string Text(T value) { return std::to_string(value); }
    template <std::floating_point T>
    static std::string Text(T value) {
        return FloatText(static_cast<double>(value));
    }

  private:
    static std::string FloatText(double value);
    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
};

}  // namespace Strata
