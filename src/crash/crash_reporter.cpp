/*
 * Records engine log messages and fatal signals in a report folder. Init sets the folder, lists
 * the reports already there, prepares the crash file's path and registers a log listener;
 * InstallHandler depends on that folder and does nothing before Init. The listener and the signal
 * handler share one process-wide state with the public methods, and Shutdown detaches both.
 */
#include "crash/crash_reporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/engine_log.h"

namespace crash {
namespace {

struct State {
    bool debug = false;
    Severity minimum = Severity::Error;
    std::string appId;
    std::string folder;
    std::vector<std::string> previous;
    // The log listener's id; 0 means none, which also serves as the "not initialized" mark.
    int listener = 0;
    bool handlerInstalled = false;
    // Held by the listener while it writes a report; the settings are accessed without it.
    std::mutex mutex;
};
State& S() {
    static State* state = new State();  // used from signal handlers and late log calls
    return *state;
}

// InstallHandler and Shutdown both walk this list, so a signal added here is also restored.
// OnFatalSignal needs its name as well, since it calls anything unlisted SIGILL.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
char g_crashPath[4096];  // prepared ahead: a signal handler may not allocate

// Asserts count as errors, so the default minimum reports them.
Severity SeverityOf(engine::LogType type) {
    switch (type) {
        case engine::LogType::Log:
            return Severity::Log;
        case engine::LogType::Warning:
            return Severity::Warning;
        case engine::LogType::Assert:
        case engine::LogType::Error:
            return Severity::Error;
        case engine::LogType::Exception:
            return Severity::Exception;
    }
    return Severity::Log;
}

std::vector<std::string> FindCrashReports(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // The error-code forms do not throw on file-system errors: a folder that does not exist yet
    // gives an empty list.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.starts_with("crash_") && name.ends_with(".txt"))
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void WriteAll(int fd, const char* text) {
    if (::write(fd, text, std::strlen(text)) < 0) return;
}

void OnFatalSignal(int sig) {
    // The path was fixed by Init, so a run has one crash file, and opening it again overwrites it.
    const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        WriteAll(fd, "fatal signal ");
        WriteAll(fd, sig == SIGSEGV   ? "SIGSEGV"
                     : sig == SIGABRT ? "SIGABRT"
                     : sig == SIGBUS  ? "SIGBUS"
                     : sig == SIGFPE  ? "SIGFPE"
                                      : "SIGILL");
        WriteAll(fd, "\napp ");
        WriteAll(fd, S().appId.c_str());
        WriteAll(fd, "\nbacktrace:\n");
        void* frames[64];
        const int n = backtrace(frames, 64);
        // Writes straight to the descriptor; backtrace_symbols would allocate its result with
        // malloc.
        backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    // The default action must be back before the signal is raised again, so that the process ends
    // with the original signal instead of entering this handler once more.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void CrashReporter::SetDebugMode(bool debug) {
    S().debug = debug;
}
void CrashReporter::SetAutoReportSeverity(Severity minimum) {
    // Takes effect at once even after Init, because the listener reads the minimum for each
    // message.
    S().minimum = minimum;
}
bool CrashReporter::initialized() {
    return S().listener != 0;
}
const std::string& CrashReporter::appId() {
    return S().appId;
}
std::string CrashReporter::reportFolder() {
    return S().folder;
}
const std::vector<std::string>& CrashReporter::previousCrashReports() {
    return S().previous;
}

void CrashReporter::Init(const std::string& appId) {
    State& s = S();
    // A second call is ignored, even with another id, until Shutdown resets the listener.
    if (s.listener) return;
    s.appId = appId;
    s.folder = engine::Application::persistentDataPath() + "/CrashReports";
    // Searched before this run can write a crash file of its own, so the list holds just older
    // ones.
    s.previous = FindCrashReports(s.folder);
    std::snprintf(g_crashPath, sizeof g_crashPath, "%s/crash_%ld.txt", s.folder.c_str(),
                  static_cast<long>(std::time(nullptr)));
    s.listener = engine::EngineLog::AddThreadedListener([](engine::LogType type, std::string_view message,
                                                           std::string_view trace) {
        State& st = S();
        // Relies on Severity being declared in rising order: with the minimum at Error, a Warning
        // is dropped and an Exception passes. Dropped messages cost neither the lock nor file
        // access.
        if (SeverityOf(type) < st.minimum) return;
        // Messages can arrive from several threads; the lock keeps a message and its trace
        // together in the file.
        std::lock_guard lock(st.mutex);
        std::error_code ec;
        std::filesystem::create_directories(st.folder, ec);
        std::ofstream out(st.folder + "/reports.txt", std::ios::app);
        out << engine::LogTypeName(type) << '\t' << message << '\n';
        if (!trace.empty()) out << trace << '\n';
        // The message is a view without a guaranteed terminating zero, so its length is passed
        // along.
        if (st.debug)
            std::fprintf(stderr, "crash report: %.*s\n", static_cast<int>(message.size()), message.data());
    });
}

void CrashReporter::InstallHandler() {
    if (S().handlerInstalled || S().folder.empty()) return;  // Init names the report folder
    std::error_code ec;
    // The handler's open can create the file but not its folder, so the folder must exist
    // beforehand.
    std::filesystem::create_directories(S().folder, ec);
    for (int sig : kSignals) std::signal(sig, OnFatalSignal);
    S().handlerInstalled = true;
}

// Resetting the listener id lets Init run again. The application id, folder, debug flag and
// minimum severity keep their values. Signals go back to the system default, not to handlers set
// before InstallHandler.
void CrashReporter::Shutdown() {
    State& s = S();
    if (s.listener) engine::EngineLog::RemoveListener(s.listener);
    s.listener = 0;
    s.previous.clear();
    if (s.handlerInstalled)
        for (int sig : kSignals) std::signal(sig, SIG_DFL);
    s.handlerInstalled = false;
}

}  // namespace crash
