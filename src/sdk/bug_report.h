#pragma once
// Forwards logged errors and unhandled exceptions to the native crash reporter. Created by the SDK
// centre, which reports automatically from LogError up.
namespace Kvo {

enum class LogSeverity {
    Log = 0,
    LogDebug = 1,
    LogInfo = 2,
    LogWarning = 3,
    LogAssert = 4,
    LogError = 5,
    LogException = 6
};

class BugReport {
  public:
    LogSeverity m_autoReportLogLevel = LogSeverity::LogError;
};

}  // namespace Kvo
