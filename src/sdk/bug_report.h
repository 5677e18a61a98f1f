#pragma once
// Forwards logged errors and unhandled exceptions to the native crash reporter. The SDK centre creates
// it, which reports automatically from LogError up and installs the handlers at once.
//
// Guards, so that reporting can never make things worse: messages the reporter causes itself (its own
// failures, anything logged while it reports) are never reported; at most ReportsPerMinute() reports are
// sent per minute, the rest counted in one summary report sent with the next report after the minute; a
// report made from inside a log handler never asks the native reporter to end the process.
//
// Threads: log messages arrive on the main thread; an unhandled exception reports on the thread that
// raised it, just before the process ends.
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/engine_log.h"
#include "kvocore.h"
#include "sdk/native_entry.h"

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

const char* LogSeverityName(LogSeverity severity);

class BugReport {
  public:
    // Our own log lines carry this marker; messages containing it are never reported.
    static constexpr const char* kLogMarker = "===-KVO.BugReport";
    // Stack lines of the reporter's own code are dropped from reports.
    static constexpr const char* kNamespacePrefix = "Kvo.BugReport";
    // The name of a report without an exception type: this prefix and the severity's name.
    static constexpr const char* kNamePrefix = "Gamehost";
    // The name of the summary of the reports the rate limit held back.
    static constexpr const char* kSummaryName = "GamehostReportsNotSent";
    static constexpr int kDefaultReportsPerMinute = 10;
    // The category of automatic reports.
    static constexpr int kCategory = 4;

    BugReport() = default;
    ~BugReport();
    BugReport(const BugReport&) = delete;
    BugReport& operator=(const BugReport&) = delete;

    LogSeverity m_autoReportLogLevel = LogSeverity::LogError;

    void Prepare();
    void SetUserIdentifier(const std::string& userId);
    void SetUserValue(const std::string& key, const std::string& value);
    void SetTag(int tag);
    // Sends one report. Never throws; a failure of the native reporter is logged once and not reported.
    void ReportExceptionWithCategory(int category, const std::string& name, const std::string& reason,
                                     const std::string& callStack, const std::string& extraInfo,
                                     bool terminate);

    // Subscribes to the engine's main-thread log messages and to unhandled exceptions; idempotent.
    void RegisterExceptionHandler();
    void UnregisterExceptionHandler();

    // The rate limit (a setting; 0 or less turns automatic reports off) and the clock it counts on
    // (seconds; the steady clock unless a test sets one).
    void SetReportsPerMinute(int reports);
    int ReportsPerMinute() const;
    void SetClock(std::function<double()> secondsNow);

    // The steps of automatic reporting, in the order they run.
    void OnLogMessage(engine::LogType type, std::string_view condition, std::string_view stackTrace);
    void HandleException(LogSeverity severity, const std::string& name, const std::string& message,
                         std::string stackTrace);
    void ReportException(const std::string& name, const std::string& reason, const std::string& stackTrace);
    // The stack lines as reports carry them: trimmed, noise dropped, ":" turned into ".".
    static std::string FormatStack(const std::string& stackTrace);
    // The calling thread's stack as text, one frame a line.
    static std::string CurrentStackTrace();

  private:
    // True when the report may go now; sends the summary first when a new minute began.
    bool TakeReportSlot();
    void OnUnhandledException(std::exception_ptr exception);
    static void TerminateHandler();

    GAMEHOST_NATIVE_ENTRY(CBugReportPrepare)
    GAMEHOST_NATIVE_ENTRY(CBugReportSetUserIdentifier)
    GAMEHOST_NATIVE_ENTRY(CBugReportSetUserValue)
    GAMEHOST_NATIVE_ENTRY(CBugReportSetTag)
    GAMEHOST_NATIVE_ENTRY(CBugReportReportExceptionWithCategory)

    int m_logListener = 0;
    bool m_terminateInstalled = false;
    std::terminate_handler m_previousTerminate = nullptr;

    mutable std::mutex m_rateLock;
    int m_reportsPerMinute = kDefaultReportsPerMinute;
    std::function<double()> m_now;
    double m_windowStart = -1;
    int m_sentInWindow = 0;
    int m_heldBack = 0;
    bool m_reportedNativeFailure = false;
};

}  // namespace Kvo
