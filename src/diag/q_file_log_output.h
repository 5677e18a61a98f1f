#pragma once
// The log file: persistent data folder + "/Log/FT_yyMMdd_hhmmss.txt", one per start, written by a thread of
// its own. Callers only take a lock and enqueue; the writer swaps the waiting queue for its writing queue
// and writes the whole batch without holding the lock, flushing after every line.
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "diag/log_data.h"

namespace host {

class QFileLogOutput : public ILogOutput {
  public:
    static inline const std::string LogPath = "Log";
    static constexpr int kSeparatorLength = 117;
    static constexpr size_t kMaxOldFiles = 5;

    // Prepares the folder and opens the file; on failure `error()` is set and records are discarded.
    explicit QFileLogOutput(std::string persistentPath);
    ~QFileLogOutput() override;

    void Log(LogData logData) override;
    // Writes what was handed in before, stops the writer and closes the file. Later records are discarded.
    void Close() override;

    const std::string& path() const { return m_path; }
    const std::string& error() const { return m_error; }

    // "FT_" + yyMMdd_hhmmss of local time `t`, hour on the 12-hour clock without AM/PM.
    static std::string FileNameFor(std::time_t t);

  private:
    void WriterLoop();
    void WriteRecord(const LogData& record);
    const std::string& Timestamp();

    std::string mDevicePersistentPath;
    std::string m_path;
    std::string m_error;
    std::vector<LogData> mWaitingLogQueue;
    std::vector<LogData> mWritingLogQueue;
    std::mutex mLogLock;
    std::condition_variable m_wake;
    std::thread mFileLogThread;
    bool mIsRunning = false;
    bool m_writerWaiting = false;  // the writer sleeps on an empty queue: only then is a wake-up needed
    std::FILE* mLogWriter = nullptr;
    std::time_t m_stampTime = -1;  // the second `m_stamp` was formatted for
    std::string m_stamp;
};

}  // namespace host
