#pragma once
// The crash reporter: after Init, engine log messages of the automatic-report severity and above are
// appended to "<persistent data>/CrashReports/reports.txt", and a fatal signal writes a report file
// "crash_<time>.txt" with the signal and a native backtrace before the process ends. The next start's Init
// finds the crash reports that earlier runs left.
#include <string>
#include <vector>

namespace crash {

enum class Severity { Log, Warning, Error, Exception };

class CrashReporter {
  public:
    static void SetDebugMode(bool debug);
    static void SetAutoReportSeverity(Severity minimum);
    // Starts reporting for the application id; the report folder is created on first report.
    static void Init(const std::string& appId);
    // Installs the fatal-signal handler (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL).
    static void InstallHandler();
    static bool initialized();
    static const std::string& appId();
    static std::string reportFolder();
    // The crash report files ("crash_*.txt") that earlier runs left in the report folder, as Init found
    // them, sorted by name (oldest first).
    static const std::vector<std::string>& previousCrashReports();
    // Stops reporting and restores the signal handlers (tests).
    static void Shutdown();
};

}  // namespace crash
