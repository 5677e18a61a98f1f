#pragma once
// The engine log.
//
// Every message goes to two events: the threaded event, raised on the thread that logged (for messages of
// every thread), and the main-thread event, raised only for messages logged on the main thread. A default
// output writes each message to stderr; it can be switched off. Any thread may log.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Error, Assert, Warning, Log, Exception };

const char* LogTypeName(LogType type);

class EngineLog {
  public:
    using Listener = std::function<void(LogType type, std::string_view message, std::string_view stackTrace)>;

    static void Log(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message, std::string_view stackTrace = {});
    static void Exception(std::string_view message, std::string_view stackTrace = {});
    static void Assertion(std::string_view message);
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    // Listeners return an id for RemoveListener. Safe to call from any thread and from inside a listener.
    static int AddMainThreadListener(Listener listener);
    static int AddThreadedListener(Listener listener);
    static void RemoveListener(int id);

    static void SetDefaultOutput(bool enabled);
    static bool DefaultOutput();
};

}  // namespace engine
