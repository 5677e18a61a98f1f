/*
 * Writes log records to a text file from a background thread. The constructor makes room in the
 * log folder, opens the file and starts the thread only if that worked. From then on Log fills one
 * queue under mLogLock while the thread drains the other through WriteRecord. Close ends the
 * thread before it closes the file, so the file handle and the cached time stamp need no lock.
 */
#include "diag/q_file_log_output.h"

#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace host {
namespace fs = std::filesystem;

std::string QFileLogOutput::FileNameFor(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char name[32];
    std::strftime(name, sizeof name, "FT_%y%m%d_%I%M%S", &local);
    return name;
}

QFileLogOutput::QFileLogOutput(std::string persistentPath)
    : mDevicePersistentPath(std::move(persistentPath)) {
    const fs::path folder = fs::path(mDevicePersistentPath) / LogPath;
    m_path = (folder / (FileNameFor(std::time(nullptr)) + ".txt")).string();
    std::error_code ec;
    fs::remove(m_path, ec);
    if (fs::is_directory(folder, ec)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec)) files.push_back(entry.path());
        // All regular files go at once, not just the oldest: 5 files found all stay, 6 found are
        // all deleted. The paths are collected first so that nothing is removed while the
        // directory is being iterated.
        if (files.size() > kMaxOldFiles)
            for (const auto& f : files) fs::remove(f, ec);
    } else {
        fs::create_directories(folder, ec);
    }
    mLogWriter = std::fopen(m_path.c_str(), "w");
    if (!mLogWriter) {
        m_error = "cannot open the log file " + m_path;
        return;
    }
    mIsRunning = true;
    mFileLogThread = std::thread([this] { WriterLoop(); });
}

QFileLogOutput::~QFileLogOutput() {
    Close();
}

void QFileLogOutput::Log(LogData logData) {
    bool wake = false;
    {
        std::lock_guard lock(mLogLock);
        if (!mIsRunning) return;
        mWaitingLogQueue.push_back(std::move(logData));
        // Only the first record after the writer went to sleep finds the flag set, and it clears
        // it; records that follow before the writer wakes skip the notify.
        wake = std::exchange(m_writerWaiting, false);
    }
    if (wake) m_wake.notify_one();
}

void QFileLogOutput::Close() {
    {
        std::lock_guard lock(mLogLock);
        // A second call, or one after a failed open, ends here, so the destructor may follow an
        // explicit Close.
        if (!mIsRunning) return;
        mIsRunning = false;
    }
    m_wake.notify_one();
    if (mFileLogThread.joinable()) mFileLogThread.join();
    std::fclose(mLogWriter);
    mLogWriter = nullptr;
}

void QFileLogOutput::WriterLoop() {
    while (true) {
        {
            std::unique_lock lock(mLogLock);
            // Rechecked after each wake-up, since a condition variable may also wake without a
            // notify.
            while (mWaitingLogQueue.empty() && mIsRunning) {
                m_writerWaiting = true;
                m_wake.wait(lock);
            }
            m_writerWaiting = false;
            if (mWaitingLogQueue.empty()) return;  // closed, and everything handed in is written
            mWritingLogQueue.swap(mWaitingLogQueue);
        }
        for (const LogData& record : mWritingLogQueue) WriteRecord(record);
        // clear() keeps the capacity, and the next swap hands this emptied buffer back to the
        // callers.
        mWritingLogQueue.clear();
    }
}

const std::string& QFileLogOutput::Timestamp() {
    const std::time_t now = std::time(nullptr);
    // Records within the same second reuse the text, which saves the time zone conversion for a
    // burst of messages.
    if (now != m_stampTime) {
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
        m_stamp = text;
        m_stampTime = now;
    }
    return m_stamp;
}

namespace {
// Writes the parts and a line break, then flushes, so a crash loses at most the line being written.
void WriteLine(std::FILE* f, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts) std::fwrite(p.data(), 1, p.size(), f);
    std::fputc('\n', f);
    std::fflush(f);
}
}  // namespace

void QFileLogOutput::WriteRecord(const LogData& record) {
    const std::string& stamp = Timestamp();
    if (record.Level == LogLevel::ERROR) {
        static const std::string kLine(kSeparatorLength, '_');
        WriteLine(mLogWriter, {kLine});
        WriteLine(mLogWriter, {stamp, " \t ", record.Log, "\n"});  // the message ends with an empty line
        WriteLine(mLogWriter, {record.Track});
        WriteLine(mLogWriter, {kLine});
    } else {
        WriteLine(mLogWriter, {stamp, " \t ", record.Log});
    }
}

}  // namespace host
