#include "assets/download.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "assets/content_signature.h"
#include "assets/download_transfer.h"
#include "assets/durable_file.h"
#include "assets/logger.h"
#include "assets/utility.h"
#include "engine/file_layer.h"
#include "engine/main_thread.h"
#include "engine/time.h"
#include "engine/worker_pool.h"

namespace Strata {
namespace fs = std::filesystem;
namespace {

constexpr auto kRetryDelay = std::chrono::milliseconds(1000);
constexpr std::int64_t kBandwidthWindowMs = 1000;
constexpr std::int64_t kMaxSleepMs = 33;
constexpr long kRangeNotSatisfiable = 416;
constexpr long kWholeBody = 200;
const char* const kUserCancel = "User Cancel.";
// A partial file is worth resuming (its validator kept on disk) from this many bytes on; a smaller one
// starts over, which saves two file operations per small file.
constexpr std::uint64_t kResumableFrom = 64 * 1024;

// The current batch; main thread only.
struct Batch {
    std::deque<Download::Ptr> prepared;
    std::vector<Download::Ptr> progressing;
    std::unordered_map<std::string, Download::Ptr> cache;
    double lastSampleTime = 0;
    std::int64_t lastTotalDownloadedBytes = 0;
};

Batch& GetBatch() {
    static Batch batch;
    return batch;
}

// Downloads started by StartNow, waiting for the frame step to take them into the batch.
struct Adoptions {
    std::mutex mutex;
    std::vector<Download::Ptr> started;
    std::uint64_t generation = 0;  // ClearAllDownloads calls
};

Adoptions& GetAdoptions() {
    static Adoptions adoptions;
    return adoptions;
}

// Never destroyed: at process exit a transfer may still run, and the exit does not wait for it.
engine::WorkerPool& Workers() {
    static auto* pool = new engine::WorkerPool(Download::WorkerThreads);
    return *pool;
}

// Moves the downloads started from workers into the batch.
void Adopt(Batch& b) {
    std::vector<Download::Ptr> started;
    {
        Adoptions& a = GetAdoptions();
        std::lock_guard lock(a.mutex);
        if (a.started.empty()) return;
        started.swap(a.started);
    }
    for (auto& d : started) {
        b.cache.emplace(d->url(), d);
        b.progressing.push_back(std::move(d));
    }
}

// Removes a file only when it is there: a removal takes the folder's lock even when it finds nothing, and
// the download workers share one folder.
void RemoveIfThere(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) fs::remove(path, ec);
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::atomic<std::int64_t> Download::s_totalBandwidth{0};
std::atomic<int> Download::s_liveWorkers{0};
std::atomic<int> Download::s_progressingCount{0};

// [Batch] requests, the frame step and the batch figures

Download::Ptr Download::DownloadAsync(const std::string& url, const std::string& savePath, Callback completed,
                                      std::uint64_t size, std::uint32_t crc) {
    DownloadInfo info;
    info.url = url;
    info.savePath = savePath;
    info.size = size;
    info.crc = crc;
    return DownloadAsync(info, std::move(completed));
}

Download::Ptr Download::DownloadAsync(const DownloadInfo& info, Callback completed) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    Batch& b = GetBatch();
    Ptr download;
    if (auto it = b.cache.find(info.url); it != b.cache.end()) {
        Logger::W("Download url {0} already exist.", info.url);
        download = it->second;
    } else {
        download = Ptr(new Download(info));
        b.cache[info.url] = download;
        if (completed) download->m_completed.push_back(std::move(completed));
        if (b.prepared.empty() && static_cast<int>(b.progressing.size()) < MaxDownloads.load()) {
            b.progressing.push_back(download);
            s_progressingCount = static_cast<int>(b.progressing.size());
            download->Start();
        } else {
            b.prepared.push_back(download);
        }
        return download;
    }
    if (completed) download->m_completed.push_back(std::move(completed));
    return download;
}

Download::Ptr Download::StartNow(const DownloadInfo& info, WorkerHook finished, std::uint64_t generation) {
    Ptr download(new Download(info));
    download->m_finished = std::move(finished);
    {
        Adoptions& a = GetAdoptions();
        std::lock_guard lock(a.mutex);
        if (a.generation != generation) return nullptr;
        a.started.push_back(download);
    }
    download->Start();
    return download;
}

std::uint64_t Download::Generation() {
    Adoptions& a = GetAdoptions();
    std::lock_guard lock(a.mutex);
    return a.generation;
}

int Download::WorkerThreadCount() {
    return Workers().threadCount();
}

void Download::UpdateDownloads() {
    GAMEHOST_ASSERT_MAIN_THREAD();
    Batch& b = GetBatch();
    Adopt(b);
    s_progressingCount = static_cast<int>(b.progressing.size());
    while (!b.prepared.empty() && static_cast<int>(b.progressing.size()) < MaxDownloads.load()) {
        Ptr next = std::move(b.prepared.front());
        b.prepared.pop_front();
        b.progressing.push_back(next);
        s_progressingCount = static_cast<int>(b.progressing.size());
        next->Start();
    }
    const double now = engine::Time::realtimeSinceStartup();
    if (b.progressing.empty()) {
        if (b.cache.empty()) return;
        b.cache.clear();
        b.lastTotalDownloadedBytes = 0;
        b.lastSampleTime = now;
        return;
    }
    // Callbacks may request or clear downloads, so the list is re-read at every step.
    for (size_t i = 0; i < b.progressing.size();) {
        Ptr d = b.progressing[i];
        if (d->updated) d->updated(*d);
        if (!d->isDone()) {
            ++i;
            continue;
        }
        if (d->status() == DownloadStatus::Failed)
            Logger::E("Unable to download {0} with error {1}", d->url(), d->error());
        else
            Logger::I("Success to download {0}", d->url());
        if (i < b.progressing.size() && b.progressing[i] == d) b.progressing.erase(b.progressing.begin() + i);
        s_progressingCount = static_cast<int>(b.progressing.size());
        d->Complete();
    }
    if (now - b.lastSampleTime < 1.0) return;
    const auto total = static_cast<std::int64_t>(TotalDownloadedBytes());
    s_totalBandwidth = total - b.lastTotalDownloadedBytes;
    b.lastTotalDownloadedBytes = total;
    b.lastSampleTime = now;
}

void Download::ClearAllDownloads() {
    GAMEHOST_ASSERT_MAIN_THREAD();
    Batch& b = GetBatch();
    std::vector<Ptr> started;
    {
        Adoptions& a = GetAdoptions();
        std::lock_guard lock(a.mutex);
        ++a.generation;
        started.swap(a.started);
    }
    for (auto& d : started)
        if (!d->isDone()) d->Fail(kUserCancel);
    for (auto& d : b.progressing)
        if (!d->isDone()) d->Fail(kUserCancel);
    for (auto& [url, d] : b.cache)
        if (!d->isDone()) d->Fail(kUserCancel);
    b.prepared.clear();
    b.progressing.clear();
    b.cache.clear();
    s_progressingCount = 0;
    b.lastTotalDownloadedBytes = 0;  // the sampler starts over with the next batch
    b.lastSampleTime = 0;
}

const std::deque<Download::Ptr>& Download::Prepared() {
    return GetBatch().prepared;
}
const std::vector<Download::Ptr>& Download::Progressing() {
    return GetBatch().progressing;
}
const std::unordered_map<std::string, Download::Ptr>& Download::Cache() {
    return GetBatch().cache;
}

std::uint64_t Download::TotalDownloadedBytes() {
    std::uint64_t sum = 0;
    for (const auto& [url, d] : GetBatch().cache) sum += d->downloadedBytes();
    return sum;
}

std::uint64_t Download::TotalSize() {
    std::uint64_t sum = 0;
    for (const auto& [url, d] : GetBatch().cache) sum += d->size();
    return sum;
}

// [Download] state shared with the worker

Download::Download(const DownloadInfo& info) : m_info(info), m_size(info.size) {
    if (!PathIsSafe()) Fail(Logger::Format("download path {0} leaves its folder", {info.savePath}));
}

Download::~Download() {
    if (m_writer) std::fclose(m_writer);
}

DownloadInfo Download::info() const {
    DownloadInfo out = m_info;
    out.size = size();
    return out;
}

std::string Download::error() const {
    std::lock_guard lock(m_errorMutex);
    return m_error;
}

void Download::SetError(std::string error) {
    std::lock_guard lock(m_errorMutex);
    m_error = std::move(error);
}

// The error and the status change together, so a reader that sees Failed or Success reads the error
// that goes with it.
void Download::Fail(const std::string& error) {
    std::lock_guard lock(m_errorMutex);
    m_error = error;
    m_status.store(DownloadStatus::Failed, std::memory_order_release);
}

bool Download::SetStatus(DownloadStatus from, DownloadStatus to) {
    std::lock_guard lock(m_errorMutex);
    if (!m_status.compare_exchange_strong(from, to, std::memory_order_acq_rel)) return false;
    if (to == DownloadStatus::Success) m_error.clear();  // an earlier attempt's error no longer applies
    return true;
}

bool Download::isDone() const {
    const DownloadStatus s = status();
    return s == DownloadStatus::Success || s == DownloadStatus::Failed;
}

float Download::progress() const {
    const std::uint64_t total = size();
    return total ? static_cast<float>(static_cast<double>(downloadedBytes()) / static_cast<double>(total))
                 : 0.0f;
}

// A save path may not climb out of its folder: names from manifests end up in it.
bool Download::PathIsSafe() const {
    if (m_info.savePath.empty()) return false;
    const fs::path path(m_info.savePath);
    return std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

void Download::Cancel() {
    if (!isDone()) Fail(kUserCancel);
}

void Download::Pause() {
    SetStatus(DownloadStatus::Progressing, DownloadStatus::Wait);
}

void Download::UnPause() {
    m_status.store(DownloadStatus::Wait, std::memory_order_release);
    Start();
}

void Download::Retry() {
    UnPause();
}

void Download::Complete() {
    std::vector<Callback> callbacks;
    callbacks.swap(m_completed);
    for (auto& callback : callbacks) callback(*this);
}

// [Worker] a running transfer on the download workers

// Main thread: claims the download and hands it to a worker, which opens its file and transfers it.
void Download::Start() {
    if (status() != DownloadStatus::Wait) return;
    std::lock_guard lock(m_workerMutex);
    if (m_workerLive) {
        m_restart = true;  // the worker picks it up as it leaves
        return;
    }
    if (!Claim()) return;
    m_workerLive = true;
    ++s_liveWorkers;
    if (Workers().Queue([self = shared_from_this()] { self->Work(); })) return;
    m_workerLive = false;
    --s_liveWorkers;
    Fail("no download worker");
}

namespace {

std::uint64_t FileLength(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return 0;
    const auto length = fs::file_size(path, ec);
    return ec ? 0 : length;
}

// The validator a resume of this response's body can send: ETag, else Last-Modified, else for ftp the
// file's time.
std::string ValidatorOf(const TransferResponse& r) {
    if (!r.etag.empty()) return r.etag;
    if (!r.lastModified.empty()) return r.lastModified;
    if (r.fileTime >= 0) return "mdtm " + std::to_string(r.fileTime);
    return {};
}

std::string ReadValidator(const std::string& path) {
    std::string text;
    if (!engine::FileLayer::ReadAll(path, text)) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

bool Download::Claim() {
    if (!SetStatus(DownloadStatus::Wait, DownloadStatus::Progressing)) return false;
    m_writeErrno = 0;
    return true;
}

// Claims the download and opens the file for the next attempt; false when no transfer is needed.
bool Download::Prepare() {
    return Claim() && Open();
}

// Opens the file for the next attempt; false when no transfer is needed (complete already, or failed).
bool Download::Open() {
    const fs::path path(m_info.savePath);
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    const std::uint64_t expected = size();
    // A file at the save path is whole and checked when it was put there; one of the right length still
    // counts only when it has the expected CRC.
    if (expected != 0 && FileLength(m_info.savePath) == expected &&
        (crc() == 0 || Utility::ComputeCRC32(m_info.savePath) == crc()) &&
        (m_info.sha256.empty() || ContentSignature::FileSha256(m_info.savePath) == m_info.sha256)) {
        m_downloadedBytes = expected;
        SetStatus(DownloadStatus::Progressing, DownloadStatus::Success);
        return false;
    }
    if (OpenPartial()) return true;
    Fail(DurableFile::ErrnoText("Failed to create", PartialPath(m_info.savePath), errno));
    return false;
}

namespace {

// The CRC of the first `count` bytes of a file, into `crc`; false when they cannot be read.
bool AccumulateFile(const std::string& path, std::uint64_t count, CRC32& crc) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::unique_ptr<char[]> buffer(new char[Download::WriteBufferSize]);
    while (count > 0) {
        const std::size_t n =
            std::fread(buffer.get(), 1, std::min<std::uint64_t>(count, Download::WriteBufferSize), file);
        if (n == 0) break;
        crc.Accumulate(buffer.get(), 0, n);
        count -= n;
    }
    std::fclose(file);
    return count == 0;
}

}  // namespace

// Opens the partial file, resuming it when it can be; the writer gets its buffer and the CRC the bytes kept.
bool Download::OpenPartial() {
    std::error_code ec;
    const std::string part = PartialPath(m_info.savePath);
    const std::uint64_t length = FileLength(part);
    m_validator = length ? ReadValidator(ValidatorPath(m_info.savePath)) : std::string();
    m_crc.ClearCrc();
    if (length > 1 && !m_validator.empty() && crc() != 0 && !AccumulateFile(part, length - 1, m_crc)) {
        m_crc.ClearCrc();
        m_validator.clear();  // what cannot be read again is fetched again
    }
    const bool resume = length != 0 && !m_validator.empty();
    m_validatorSaved = resume;
    if (!resume) {
        // Nothing to resume, or nothing to prove the partial file is still the server's: start over.
        RemoveIfThere(ValidatorPath(m_info.savePath));
        m_validator.clear();
    }
    m_writer = std::fopen(part.c_str(), resume ? "r+b" : "wb");
    if (!m_writer) return false;
    if (!m_writeBuffer) m_writeBuffer.reset(new char[WriteBufferSize]);
    std::setvbuf(m_writer, m_writeBuffer.get(), _IOFBF, WriteBufferSize);
    m_downloadedBytes = resume ? length - 1 : 0;
    // A resume starts one byte before the end, rewriting the last byte.
    if (resume && fseeko(m_writer, static_cast<off_t>(length - 1), SEEK_SET) != 0) {
        CloseWrite();
        return false;
    }
    return true;
}

// The pool job of a started download: its attempts, a restart asked for meanwhile, then the worker hook.
void Download::Work() {
    bool transfer = Open();
    do {
        if (transfer)
            while (Attempt()) continue;
        transfer = true;
    } while (Restarted());
    if (m_finished && isDone()) m_finished(*this);
    --s_liveWorkers;
}

// Takes over a Start() that came in while this worker wound down; otherwise the worker ends.
bool Download::Restarted() {
    std::lock_guard lock(m_workerMutex);
    if (std::exchange(m_restart, false) && Prepare()) return true;
    m_workerLive = false;
    return false;
}

// One attempt and its checks; true when another attempt follows.
bool Download::Attempt() {
    std::string error;
    bool finished = Downloading(error);
    if (std::string closeError; !CloseWrite(&closeError) && finished) {
        finished = false;
        error = closeError;
    }
    if (status() != DownloadStatus::Progressing) {  // cancelled or paused
        KeepValidator();
        return false;
    }
    if (writeErrno() != 0) return FailWrite(m_writeError);
    if (finished) {
        const std::uint64_t got = downloadedBytes();
        const std::uint64_t expected = size();
        const std::uint64_t onDisk = FileLength(PartialPath(m_info.savePath));
        if (got != expected) {
            error = Logger::Format("download size {0} mismatch {1}",
                                   {std::to_string(got), std::to_string(expected)});
        } else if (onDisk != got) {
            // A resumed file longer than what the server sent: its tail is not the server's.
            RemovePartial();
            error = Logger::Format("download size {0} mismatch {1}",
                                   {std::to_string(onDisk), std::to_string(expected)});
        } else if (const std::uint32_t actual = crc() ? m_crc.crc() : 0; actual != crc()) {
            RemovePartial();
            error = Logger::Format("download crc {0} mismatch {1}",
                                   {std::to_string(actual), std::to_string(crc())});
        } else if (const std::string digest =
                       m_info.sha256.empty() ? std::string()
                                             : ContentSignature::FileSha256(PartialPath(m_info.savePath));
                   digest != m_info.sha256) {
            RemovePartial();
            error = Logger::Format("download sha256 {0} mismatch {1}", {digest, m_info.sha256});
        } else if (Commit(error)) {
            SetStatus(DownloadStatus::Progressing, DownloadStatus::Success);
            return false;
        }
    }
    SetError(error);
    KeepValidator();
    return CanRetry();
}

// Puts the checked partial file (flushed by CloseWrite, or later by the caller with syncLater) in place of
// the save path. The folder entry is
// not flushed: a rename lost to a power cut only means the file is fetched again, and whoever records
// the file flushes the folder before it does (DownloadVersions).
bool Download::Commit(std::string& error) {
    if (!DurableFile::Rename(PartialPath(m_info.savePath), m_info.savePath, error, false)) return false;
    if (m_validatorSaved) RemoveIfThere(ValidatorPath(m_info.savePath));
    return true;
}

// A write that failed will fail again: no retry. Only this download's own partial file goes.
bool Download::FailWrite(const std::string& error) {
    RemovePartial();
    Fail(error);
    return false;
}

void Download::RemovePartial() const {
    std::error_code ec;
    fs::remove(PartialPath(m_info.savePath), ec);
    fs::remove(ValidatorPath(m_info.savePath), ec);
}

// Keeps the validator of the response whose body the partial file now starts with; it goes to the disk
// once the partial file is worth resuming.
void Download::SaveValidator(const std::string& validator) {
    if (m_validatorSaved && validator == m_validator) return;
    if (m_validatorSaved || validator.empty()) RemoveIfThere(ValidatorPath(m_info.savePath));
    m_validator = validator;
    m_validatorSaved = false;
    if (!validator.empty() && downloadedBytes() >= kResumableFrom) WriteValidator();
}

// An attempt ended short: a partial file of any length is worth resuming by the next one.
void Download::KeepValidator() {
    if (!m_validatorSaved && !m_validator.empty() && FileLength(PartialPath(m_info.savePath)) > 0)
        WriteValidator();
}

void Download::WriteValidator() {
    m_validatorSaved = true;
    const std::string path = ValidatorPath(m_info.savePath);
    std::error_code ec;
    // Not flushed: a validator lost or cut off only makes the resume start over.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const std::string& validator = m_validator;
    const bool written = file && std::fwrite(validator.data(), 1, validator.size(), file) == validator.size();
    if (file && std::fclose(file) != 0) fs::remove(path, ec);
    if (!written) fs::remove(path, ec);
}

// Empties the partial file for a body that starts at byte 0.
bool Download::Rewind() {
    if (std::fseek(m_writer, 0, SEEK_SET) != 0 || ftruncate(fileno(m_writer), 0) != 0) return false;
    m_downloadedBytes = 0;
    m_crc.ClearCrc();
    return true;
}

// The request, and once more from byte 0 when a range answer did not continue the partial file.
bool Download::Downloading(std::string& error) {
    bool restart = false;
    if (Request(restart, error)) return true;
    if (!restart) return false;
    if (!Rewind()) {
        error = DurableFile::ErrnoText("Failed to write", PartialPath(m_info.savePath), errno);
        return false;
    }
    SaveValidator({});
    error.clear();
    restart = false;
    return Request(restart, error);
}

// One request: false with `error` when it failed; `restart` when its range answer cannot be used.
bool Download::Request(bool& restart, std::string& error) {
    TransferRequest request;
    request.url = m_info.url;
    request.offset = downloadedBytes();
    request.ifRange = request.offset ? m_validator : std::string();
    request.ftpUser = FtpUserID;
    request.ftpPassword = FtpPassword;
    request.pieceSize = ReadBufferSize;
    request.keepAlive = m_info.keepAlive;
    std::int64_t startTime = NowMs();
    bool enough = false;

    TransferEvents events;
    events.keepGoing = [&] { return !enough && status() == DownloadStatus::Progressing; };
    events.onResponse = [&](const TransferResponse& r) -> std::string {
        const std::string validator = ValidatorOf(r);
        if (request.offset != 0 && r.code == kWholeBody) {
            // The server ignored the range, or the file changed (If-Range): the body starts at byte 0.
            if (!Rewind())
                return DurableFile::ErrnoText("Failed to write", PartialPath(m_info.savePath), errno);
        } else if (request.offset != 0) {
            const bool continues = r.code == 0 || (r.hasRange && r.rangeFirst == request.offset);
            const bool sameTotal =
                r.rangeTotal < 0 || size() == 0 || static_cast<std::uint64_t>(r.rangeTotal) == size();
            if (!continues || !sameTotal || validator != m_validator) {
                restart = true;
                return "the range answer does not continue " + PartialPath(m_info.savePath);
            }
        }
        if (downloadedBytes() == 0) SaveValidator(validator);
        if (size() == 0 && r.length >= 1) m_size = static_cast<std::uint64_t>(r.length) + downloadedBytes();
        enough = size() != 0 && downloadedBytes() >= size();
        startTime = NowMs();
        return {};
    };
    events.onData = [&](const char* data, std::size_t count) {
        if (!ReadToEnd(data, count)) return false;
        UpdateBandwidth(startTime);
        return true;
    };
    const TransferResult result = RunTransfer(request, events);
    if (result.ok) {
        if (size() == 0 && status() == DownloadStatus::Progressing) m_size = downloadedBytes();  // no length
        return true;
    }
    error = writeErrno() ? m_writeError : result.error;
    if (result.responseCode == kRangeNotSatisfiable) {
        // The partial file is longer than the server's file: start the next attempt from scratch.
        CloseWrite();
        RemovePartial();
    }
    return false;
}

// Writes one received piece; false when the file cannot take it.
bool Download::ReadToEnd(const char* data, std::size_t count) {
    if (std::fwrite(data, 1, count, m_writer) != count) {
        const int failure = errno ? errno : EIO;
        m_writeError = DurableFile::ErrnoText("Failed to write", PartialPath(m_info.savePath), failure);
        m_writeErrno = failure;
        return false;
    }
    if (crc() != 0) m_crc.Accumulate(data, 0, count);
    m_downloadedBytes += count;
    m_bandWidth += count;
    if (!m_validatorSaved && !m_validator.empty() && downloadedBytes() >= kResumableFrom) WriteValidator();
    return true;
}

// Holds this transfer to its share of MaxBandwidth within each one-second window.
void Download::UpdateBandwidth(std::int64_t& startTime) {
    std::int64_t elapsed = 0;
    while (true) {
        elapsed = NowMs() - startTime;
        const std::uint64_t max = MaxBandwidth.load();
        if (max == 0 || status() != DownloadStatus::Progressing) break;
        const int running = s_progressingCount.load();
        const std::uint64_t limit = running > 0 ? max / static_cast<std::uint64_t>(running) : 0;
        if (elapsed >= kBandwidthWindowMs || bandWidth() < limit) break;
        const std::int64_t sleepMs = std::clamp<std::int64_t>(kBandwidthWindowMs - elapsed, 1, kMaxSleepMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    }
    if (elapsed >= kBandwidthWindowMs) {
        startTime = NowMs();
        s_totalBandwidth = static_cast<std::int64_t>(bandWidth());
        m_bandWidth = 0;
    }
}

// Flushes the file to the disk and closes it; false with `error` when the data did not reach it.
bool Download::CloseWrite(std::string* error) {
    if (!m_writer) return true;
    std::FILE* file = std::exchange(m_writer, nullptr);
    std::string text;
    int failure = 0;
    const bool closed = m_info.syncLater
                            ? DurableFile::Close(file, PartialPath(m_info.savePath), text, &failure)
                            : DurableFile::SyncAndClose(file, PartialPath(m_info.savePath), text, &failure);
    if (closed) return true;
    if (writeErrno() == 0) {
        m_writeError = text;
        m_writeErrno = failure;
    }
    if (error) *error = text;
    return false;
}

// After a failed attempt: waits 1000 ms (ending early on a cancel or pause) and prepares the next one.
bool Download::CanRetry() {
    if (m_retryTimes.load() >= MaxRetryTimes.load()) {
        SetStatus(DownloadStatus::Progressing, DownloadStatus::Failed);
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + kRetryDelay;
    while (std::chrono::steady_clock::now() < until) {
        if (status() != DownloadStatus::Progressing) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kMaxSleepMs));
    }
    if (!SetStatus(DownloadStatus::Progressing, DownloadStatus::Wait)) return false;
    ++m_retryTimes;
    return Prepare();
}

}  // namespace Strata
