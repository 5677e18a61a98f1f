#pragma once
// One record of the log facility and the interface of its outputs.
#include <string>

namespace host {

enum class LogLevel { LOG = 0, WARNING = 1, ASSERT = 2, ERROR = 3, MAX = 4 };

struct LogData {
    std::string Log;    // the message text
    std::string Track;  // the stack trace the engine supplied with the message
    LogLevel Level = LogLevel::LOG;
};

class ILogOutput {
  public:
    virtual ~ILogOutput() = default;
    // Accepts one record; may be called from any thread.
    virtual void Log(LogData logData) = 0;
    virtual void Close() = 0;
};

}  // namespace host
