/*
 * Exercises the log file at two levels. The first tests drive QFileLogOutput directly: how it
 * names its file, clears the Log folder, replaces a file of the same name and treats records
 * around Close. The last one runs a QLog component inside an engine and reads what main-thread and
 * worker messages left on disk. Files are read only after Close or after the engine's destruction,
 * because that is when the records must be there.
 */
#include "diag/q_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "diag/q_file_log_output.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {
using namespace host;
using testing_support::TempDir;
namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t CountFiles(const fs::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST(QFileLogOutput, FileNameUsesTheTwelveHourClock) {
    // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 3 give 240303. Hour 14 is written
    // as 02, so starts twelve hours apart share a name.
    std::tm morning{};
    morning.tm_year = 124, morning.tm_mon = 2, morning.tm_mday = 3, morning.tm_hour = 2, morning.tm_min = 5,
    morning.tm_sec = 9, morning.tm_isdst = -1;
    std::tm afternoon = morning;
    afternoon.tm_hour = 14;
    EXPECT_EQ(QFileLogOutput::FileNameFor(std::mktime(&morning)), "FT_240303_020509");
    EXPECT_EQ(QFileLogOutput::FileNameFor(std::mktime(&afternoon)), "FT_240303_020509");
}

TEST(QFileLogOutput, MoreThanFiveOldFilesAreAllDeletedFirst) {
    for (int old : {5, 6}) {
        TempDir dir;
        for (int i = 0; i < old; ++i) dir.Write("Log/old" + std::to_string(i) + ".txt", "x");
        QFileLogOutput out(dir.str());
        ASSERT_TRUE(out.error().empty());
        // Five old files stay beside the new one, making 6; with six, all are deleted and only the
        // new one remains.
        EXPECT_EQ(CountFiles(dir.path() / "Log"), old == 5 ? 6u : 1u) << old << " old files";
        out.Close();
    }
}

TEST(QFileLogOutput, ALaterStartWithTheSameNameReplacesTheFile) {
    TempDir dir;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t : {now, now + 1})  // the constructor may run in the next second
        dir.Write("Log/" + QFileLogOutput::FileNameFor(t) + ".txt", "from the earlier start\n");
    QFileLogOutput out(dir.str());
    out.Close();
    // Empty rather than appended to: the earlier text is gone and no record was logged.
    EXPECT_EQ(ReadFile(out.path()), "");
}

TEST(QFileLogOutput, RecordsHandedInBeforeCloseAreWrittenLaterOnesDiscarded) {
    TempDir dir;
    QFileLogOutput out(dir.str());
    for (int i = 0; i < 1000; ++i) out.Log({"line " + std::to_string(i), "", LogLevel::LOG});
    out.Close();
    out.Log({"after close", "", LogLevel::LOG});
    const std::string text = ReadFile(out.path());
    EXPECT_NE(text.find("line 999\n"), std::string::npos);
    EXPECT_EQ(text.find("after close"), std::string::npos);
}

TEST(QLog, RecordsMainAndWorkerMessagesOnceWithErrorFraming) {
    TempDir dir;
    testing_support::LogCapture quiet;
    engine::Application::SetPersistentDataPath(dir.str());
    std::string path;
    {
        engine::Engine e;
        auto* log = e.CreateNode("log")->AddComponent<QLog>();
        engine::EngineLog::Log("plain message");
        // Joined at once, so the worker's message is handed in before the engine goes away.
        std::thread([] { engine::EngineLog::Error("worker failure", "at worker()"); }).join();
        QLog::Assert(true, "not logged");
        QLog::Assert(false, "assert failed");
        auto* file = dynamic_cast<QFileLogOutput*>(log->logOutputList().at(0).get());
        ASSERT_NE(file, nullptr);
        // Copied out because the output object does not outlive this scope, while the file is read
        // after it.
        path = file->path();
    }  // destroying the engine destroys the facility, which closes the file
    const std::string text = ReadFile(path);
    const std::string line(117, '_');
    // In a raw string the regex engine sees the escapes itself; this matches a date, a time, then
    // space, tab, space.
    const std::string stamp = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \t )";
    EXPECT_TRUE(std::regex_search(text, std::regex(stamp + "plain message\n")));
    EXPECT_TRUE(std::regex_search(
        text, std::regex(line + "\n" + stamp + "worker failure\n\nat worker\\(\\)\n" + line + "\n")));
    size_t framed = 0;
    // Moving on by one character also counts overlapping matches: a run of 118 underscores would
    // count twice and break the total.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++framed;
    EXPECT_EQ(framed, 4u);  // two errors, each framed once
    // Equal first and last positions mean a single occurrence; the search above has already shown
    // that there is one.
    EXPECT_EQ(text.find("worker failure"), text.rfind("worker failure"));
    EXPECT_EQ(text.find("not logged"), std::string::npos);
    engine::Application::Reset();
}

}  // namespace
