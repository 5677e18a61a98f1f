/*
 * Turns engine log messages, uncaught C++ exceptions and explicitly passed errors into reports for
 * the native library. A log message runs from OnLogMessage through HandleException, which splits
 * it into name and reason, to ReportException, which prepares the stack and applies the per-minute
 * limit before ReportExceptionWithCategory makes the native call. The terminate handler joins that
 * path at ReportException. Thread-local flags keep the reporter from reporting its own log output,
 * and a lock guards the rate counters.
 */
#include "sdk/bug_report.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace Kvo {
namespace {

// The reporter is running on this thread: anything logged now is its own doing.
thread_local bool t_reporting = false;
// The reporter's log handler is running on this thread.
thread_local bool t_inLogHandler = false;

// Restores the previous value instead of clearing it because scopes nest: HandleException,
// ReportException and ReportExceptionWithCategory each open one, and the end of an inner one must
// not unmark the outer.
class ReportingScope {
  public:
    ReportingScope() : m_outer(t_reporting) { t_reporting = true; }
    ~ReportingScope() { t_reporting = m_outer; }

  private:
    bool m_outer;
};

// A terminate handler receives no context argument, so it finds its reporter here. Null means none
// is registered.
std::atomic<BugReport*> g_terminateOwner{nullptr};

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The search resumes after the inserted text, so replacements are not searched again. The text to
// replace must not be empty, since an empty one matches everywhere.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Works byte by byte and keeps the length, so FormatStack can use positions found in the lowered
// text on the original line. The unsigned char parameter keeps bytes above 127 within what tolower
// accepts.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Demangled(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. A name it cannot
    // decode is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// Plain log lines become LogDebug, not Log, which HandleException would drop. False means an
// unknown type, with severity left unset.
bool SeverityOf(engine::LogType type, LogSeverity& severity) {
    switch (type) {
        case engine::LogType::Error:
            severity = LogSeverity::LogError;
            return true;
        case engine::LogType::Assert:
            severity = LogSeverity::LogAssert;
            return true;
        case engine::LogType::Warning:
            severity = LogSeverity::LogWarning;
            return true;
        case engine::LogType::Log:
            severity = LogSeverity::LogDebug;
            return true;
        case engine::LogType::Exception:
            severity = LogSeverity::LogException;
            return true;
    }
    return false;
}

// Splits "Unhandled Exception: A.B.Error: text at frame..." into type, reason and extra stack lines.
void ParseUnhandled(const std::string& message, std::string& type, std::string& reason, std::string& stack) {
    // For example "Unhandled Exception: A.B.Error: bad index at Foo.Run () at Main ()" gives type
    // "Error", reason "bad index" and the added stack lines "Foo.Run ()" and "Main ()". Without a
    // match the outputs stay as they were.
    static const std::regex kUnhandled(R"(^Unhandled\s+Exception:\s*(\S+):\s*([\s\S]*))");
    std::smatch match;
    if (!std::regex_search(message, match, kUnhandled)) return;
    const std::string exceptionName = match[1];
    const std::string detail = match[2];
    const size_t dot = exceptionName.rfind('.');
    type = dot != std::string::npos && dot > 0 ? exceptionName.substr(dot + 1) : exceptionName;
    const size_t at = detail.size() > 1 ? detail.find(" at ", 1) : std::string::npos;
    if (at != std::string::npos) {
        reason = detail.substr(0, at);
        std::string frames = ReplaceAll(detail.substr(at), " at ", "\n");
        frames = ReplaceAll(ReplaceAll(frames, "in <filename unknown>:0", ""), "[0x00000]", "");
        stack = stack + "\n" + frames;
    } else {
        reason = detail;
    }
    // Runs after the general split and overrides its reason with the text before the traceback.
    // The 16 is the length of "stack traceback:"; each " [" after it starts a new line.
    const size_t traceback = detail.find("stack traceback:");
    if (type == "LuaException" && detail.find(".lua") != std::string::npos &&
        traceback != std::string::npos) {
        reason = detail.substr(0, traceback);
        stack = stack + "\n" + ReplaceAll(detail.substr(traceback + 16), " [", " \n[");
    }
}

}  // namespace

const char* LogSeverityName(LogSeverity severity) {
    switch (severity) {
        case LogSeverity::Log:
            return "Log";
        case LogSeverity::LogDebug:
            return "LogDebug";
        case LogSeverity::LogInfo:
            return "LogInfo";
        case LogSeverity::LogWarning:
            return "LogWarning";
        case LogSeverity::LogAssert:
            return "LogAssert";
        case LogSeverity::LogError:
            return "LogError";
        case LogSeverity::LogException:
            return "LogException";
    }
    return "Log";
}

BugReport::~BugReport() {
    // The log listener captures this object and the terminate handler points to it, so both must
    // be unhooked before it goes.
    UnregisterExceptionHandler();
}

// Catches nothing, like the three forwards after it: what Call throws reaches the caller, unlike
// in ReportExceptionWithCategory.
void BugReport::Prepare() {
    CBugReportPrepare.Call();
}
void BugReport::SetUserIdentifier(const std::string& userId) {
    CBugReportSetUserIdentifier.Call(userId.c_str());
}
void BugReport::SetUserValue(const std::string& key, const std::string& value) {
    CBugReportSetUserValue.Call(key.c_str(), value.c_str());
}
void BugReport::SetTag(int tag) {
    CBugReportSetTag.Call(tag);
}

void BugReport::ReportExceptionWithCategory(int category, const std::string& name, const std::string& reason,
                                            const std::string& callStack, const std::string& extraInfo,
                                            bool terminate) {
    ReportingScope scope;
    // Ending the process from inside a log handler would cut off whoever logged mid-statement.
    const int end = terminate && !t_inLogHandler ? 1 : 0;
    try {
        CBugReportReportExceptionWithCategory.Call(category, name.c_str(), reason.c_str(), callStack.c_str(),
                                                   extraInfo.c_str(), end);
    } catch (const std::exception& e) {
        // Logged once per reporter, with the lock held, so nothing the log call sets off may take
        // that lock. OnLogMessage returns early on this thread because of the reporting flag, and
        // the marker makes it ignore the warning on any other.
        std::lock_guard lock(m_rateLock);
        if (m_reportedNativeFailure) return;
        m_reportedNativeFailure = true;
        engine::EngineLog::Warning(std::string(kLogMarker) + " cannot report: " + e.what());
    }
}

void BugReport::RegisterExceptionHandler() {
    try {
        if (!m_logListener) {
            m_logListener = engine::EngineLog::AddMainThreadListener(
                [this](engine::LogType type, std::string_view condition, std::string_view stackTrace) {
                    OnLogMessage(type, condition, stackTrace);
                });
        }
        if (!m_terminateInstalled) {
            // The owner is set before the handler goes in, so the handler cannot run without
            // finding it. The installed flag keeps a second call from saving this handler as its
            // own predecessor, which would make it call itself.
            g_terminateOwner = this;
            m_previousTerminate = std::set_terminate(&BugReport::TerminateHandler);
            m_terminateInstalled = true;
        }
    } catch (...) {
        // Crash reports are a help, never a reason to fail start-up.
    }
}

void BugReport::UnregisterExceptionHandler() {
    if (m_logListener) engine::EngineLog::RemoveListener(m_logListener);
    m_logListener = 0;
    if (m_terminateInstalled) {
        std::set_terminate(m_previousTerminate);
        BugReport* self = this;
        // Clears the owner only if it is still this reporter; another one may have registered
        // since.
        g_terminateOwner.compare_exchange_strong(self, nullptr);
        m_terminateInstalled = false;
    }
}

void BugReport::SetReportsPerMinute(int reports) {
    std::lock_guard lock(m_rateLock);
    m_reportsPerMinute = reports;
}
int BugReport::ReportsPerMinute() const {
    std::lock_guard lock(m_rateLock);
    return m_reportsPerMinute;
}
// The clock is called while the rate lock is held, so it must not call back into the rate methods.
// An empty function returns to the steady clock. The window restarts because readings of two
// clocks cannot be compared.
void BugReport::SetClock(std::function<double()> secondsNow) {
    std::lock_guard lock(m_rateLock);
    m_now = std::move(secondsNow);
    m_windowStart = -1;
    m_sentInWindow = 0;
    m_heldBack = 0;
}

void BugReport::OnLogMessage(engine::LogType type, std::string_view condition, std::string_view stackTrace) {
    if (t_reporting || t_inLogHandler) return;
    LogSeverity severity;
    if (!SeverityOf(type, severity)) return;
    // Depends on the enumerators being declared in rising order of severity.
    if (severity < m_autoReportLogLevel) return;
    if (condition.find(kLogMarker) != std::string_view::npos) return;
    t_inLogHandler = true;
    // Nothing may escape into the code that merely logged, and the flag below has to be reset even
    // after a failure.
    try {
        HandleException(severity, "", std::string(condition), std::string(stackTrace));
    } catch (...) {
    }
    t_inLogHandler = false;
}

void BugReport::HandleException(LogSeverity severity, const std::string& name, const std::string& message,
                                std::string stackTrace) {
    if (severity == LogSeverity::Log) return;
    ReportingScope scope;
    std::string type;
    std::string reason;
    try {
        // For example "NullReferenceException: no target" becomes the name
        // "NullReferenceException" and the reason "no target".
        if (severity == LogSeverity::LogException && message.find("Exception") != std::string::npos) {
            static const std::regex kTyped(R"(^(\S+):\s*([\s\S]*))");
            std::smatch match;
            if (std::regex_search(message, match, kTyped)) {
                type = Trim(match[1].str());
                reason = Trim(match[2].str());
            }
        } else if (severity == LogSeverity::LogError && StartsWith(message, "Unhandled Exception:")) {
            ParseUnhandled(message, type, reason, stackTrace);
        }
    } catch (...) {
        // An unparsable message is reported as it is.
    }
    if (reason.empty()) reason = message;
    // An explicit name wins over a parsed type; with neither, the severity name after the prefix
    // serves, such as "LogError".
    std::string reportName = !name.empty()   ? name
                             : !type.empty() ? type
                                             : std::string(kNamePrefix) + LogSeverityName(severity);
    ReportException(reportName, reason, stackTrace);
}

void BugReport::ReportException(const std::string& name, const std::string& reason,
                                const std::string& stackTrace) {
    if (name.empty()) return;
    ReportingScope scope;
    std::string stack;
    if (stackTrace.empty()) {
        stack = CurrentStackTrace();
        if (stack.empty()) stack = "Empty";
    } else {
        stack = FormatStack(stackTrace);
    }
    // Comes last, so a nameless call uses up no slot. It may itself send a summary of withheld
    // reports, which then goes out ahead of this one.
    if (!TakeReportSlot()) return;
    ReportExceptionWithCategory(kCategory, name, reason, stack, "", false);
}

std::string BugReport::FormatStack(const std::string& stackTrace) {
    std::string out;
    std::istringstream lines(stackTrace);
    std::string raw;
    while (std::getline(lines, raw)) {
        std::string line = Trim(raw);
        // Drops container internals, constructors and lines that start with the reporter's own
        // namespace prefix. If no line survives, the result is empty and ReportException passes it
        // on as such.
        if (line.empty() || StartsWith(line, "System.Collections.Generic.") ||
            StartsWith(line, "ShimEnumerator") || StartsWith(line, kNamespacePrefix) ||
            line.find("..ctor") != std::string::npos)
            continue;
        const std::string lower = Lower(line);
        const size_t at = lower.size() > 1 ? lower.find("(at", 1) : std::string::npos;
        const size_t assets = lower.size() > 1 ? lower.find("/assets/", 1) : std::string::npos;
        // Shortens the source path to start at the assets folder: "Game.Foo:Run () (at
        // C:/proj/Assets/Foo.cs:12)" becomes "Game.Foo.Run () (at /Assets/Foo.cs:12)". The colon
        // before the line number survives, as only the part before "(at" is changed.
        if (at != std::string::npos && assets != std::string::npos) {
            line = ReplaceAll(line.substr(0, at), ":", ".") + "(at " + line.substr(assets);
        } else {
            line = ReplaceAll(line, ":", ".");
        }
        out += line + "\n";
    }
    return out;
}

std::string BugReport::CurrentStackTrace() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    // The symbol array and its strings are one allocation, so a single free releases them all.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    if (!symbols) return {};
    std::string text;
    // The first frame is this function.
    for (int i = 1; i < count; ++i) text += std::string(symbols.get()[i]) + "\n";
    return text;
}

bool BugReport::TakeReportSlot() {
    int heldBack = 0;
    {
        std::lock_guard lock(m_rateLock);
        if (m_reportsPerMinute <= 0) return false;
        const double now =
            m_now
                ? m_now()
                : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        // The window starts with the first report after the old one ran out, not on the clock's
        // minute. With a limit of 10, 13 reports within 60 seconds send 10 and hold back 3; the
        // next one after that opens a new window and announces the 3.
        if (m_windowStart < 0 || now - m_windowStart >= 60) {
            heldBack = m_heldBack;
            m_windowStart = now;
            m_sentInWindow = 0;
            m_heldBack = 0;
        }
        if (m_sentInWindow >= m_reportsPerMinute) {
            ++m_heldBack;
            return false;
        }
        ++m_sentInWindow;
    }
    // Sent after the lock is released, because ReportExceptionWithCategory takes the same lock
    // when the native call fails. The summary does not count against the new window.
    if (heldBack > 0)
        ReportExceptionWithCategory(kCategory, kSummaryName,
                                    std::to_string(heldBack) + " reports were not sent in the minute before",
                                    "Empty", "", false);
    return true;
}

void BugReport::OnUnhandledException(std::exception_ptr exception) {
    if (!exception) return;
    std::string name = "std::exception";
    std::string reason;
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr. A thrown int, for
        // instance, lands in the second handler and is reported as "int" with an empty reason.
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        name = Demangled(typeid(e).name());
        reason = e.what();
    } catch (...) {
        if (const std::type_info* type = abi::__cxa_current_exception_type()) name = Demangled(type->name());
    }
    ReportException(name, reason, CurrentStackTrace());
}

void BugReport::TerminateHandler() {
    BugReport* owner = g_terminateOwner.load();
    std::terminate_handler previous = owner ? owner->m_previousTerminate : nullptr;
    // A terminate that strikes during a report is not reported, as that would enter the reporter
    // again.
    if (owner && !t_reporting) {
        try {
            owner->OnUnhandledException(std::current_exception());
        } catch (...) {
        }
    }
    // A terminate handler must not return, so abort follows in case there is no previous handler
    // or it comes back.
    if (previous) previous();
    std::abort();
}

}  // namespace Kvo
