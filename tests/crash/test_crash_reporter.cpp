// The crash reporter in a forked child that really crashes: the report it leaves, and the next start.
#include "crash/crash_reporter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/application.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace crash_test {

// Exported (the test links with exported symbols) so the report's backtrace can name it.
[[gnu::noinline]] void CrashInsideTheGame() {
    std::raise(SIGSEGV);
}

}  // namespace crash_test

namespace {
using crash::CrashReporter;
using testing_support::TempDir;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void StartReporter(const TempDir& data) {
    engine::Application::SetPersistentDataPath(data.str());
    CrashReporter::Init("0123456789");
    CrashReporter::InstallHandler();
}

class CrashReporterTest : public ::testing::Test {
  protected:
    void TearDown() override { CrashReporter::Shutdown(); }
    testing_support::LogCapture log;
    TempDir data;
};

TEST_F(CrashReporterTest, ASegfaultLeavesAReportWithItsStackThatTheNextStartFinds) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StartReporter(data);
        crash_test::CrashInsideTheGame();
        _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);  // the handler lets the process end by its signal

    StartReporter(data);
    const auto& reports = CrashReporter::previousCrashReports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = ReadFile(reports.front());
    EXPECT_EQ(report.rfind("fatal signal SIGSEGV\napp 0123456789\nbacktrace:\n", 0), 0u) << report;
    EXPECT_NE(report.find("CrashInsideTheGame"), std::string::npos) << report;
}

TEST_F(CrashReporterTest, ErrorsAreAppendedToTheReportsFileAndAFirstStartFindsNoCrash) {
    StartReporter(data);
    EXPECT_TRUE(CrashReporter::previousCrashReports().empty());
    engine::EngineLog::Warning("below the automatic-report severity");
    engine::EngineLog::Error("disk full");
    const std::string reports = ReadFile(data.str() + "/CrashReports/reports.txt");
    EXPECT_NE(reports.find("disk full"), std::string::npos) << reports;
    EXPECT_EQ(reports.find("below the automatic-report severity"), std::string::npos) << reports;
}

}  // namespace
