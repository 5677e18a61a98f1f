/*
 * Copies bundles out of a pack on a worker thread and reports to the main thread through a Shared
 * block that both sides own. Start launches Run, which reads the index, skips targets that
 * IsIntact accepts, copies the rest in pieces and paces itself after each piece. Update polls the
 * block, passes on message and progress, and finishes the operation once done is set, so the
 * worker itself never runs the callback.
 */
#include "assets/unpack_binary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "assets/bundle_pack.h"
#include "assets/logger.h"
#include "assets/utility.h"

namespace Strata {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kWindowMs = 1000;
constexpr std::int64_t kMaxSleepMs = 33;

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string RecordText(std::size_t index, const BundlePackRecord& record, const std::string& pack) {
    return "record " + std::to_string(index) + " (" + record.name + ") of bundle pack " + pack;
}

// The size is compared first because the CRC has to read the whole file. A missing target or a
// failed query counts as not intact, so the bundle is written again.
bool IsIntact(const std::string& target, const BundlePackRecord& record) {
    std::error_code ec;
    if (!fs::is_regular_file(target, ec) || fs::file_size(target, ec) != record.size || ec) return false;
    return Utility::ComputeCRC32(target) == record.crc;
}

}  // namespace

// The worker must be joined here, since destroying a joinable std::thread ends the program. Stop
// is set first so that the join need not wait for the rest of a long copy.
UnpackBinary::~UnpackBinary() {
    m_shared->stop = true;
    if (m_worker.joinable()) m_worker.join();
}

std::string UnpackBinary::message() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->message;
}

void UnpackBinary::Start() {
    if (status != OperationStatus::Idle) return;
    Operation::Start();
    try {
        m_worker = std::thread([shared = m_shared, pack = name] { Run(*shared, pack); });
    } catch (const std::system_error& e) {
        Finish(std::string("Cannot start the unpacking of ") + name + ": " + e.what());
    }
}

void UnpackBinary::Cancel() {
    Operation::Cancel();
    m_shared->cancelled = true;
}

void UnpackBinary::Update() {
    Shared& s = *m_shared;
    progress = s.progress;
    // The exchange clears the flag before the message is read: a name set in between raises it
    // again and is reported by the next call instead of being lost.
    if (s.dirty.exchange(false) && updated) updated(message(), progress);
    if (!s.done) return;
    std::string result;
    {
        std::lock_guard lock(s.mutex);
        result = s.error;
        if (!s.note.empty()) Logger::W("{0}", s.note);
    }
    Finish(std::move(result));
}

void UnpackBinary::Run(Shared& s, const std::string& pack) {
    // Error and note are stored before done is set, so Update, which reads them only after seeing
    // done, gets the final texts.
    const auto end = [&s](std::string error, std::string note = {}) {
        {
            std::lock_guard lock(s.mutex);
            s.error = std::move(error);
            s.note = std::move(note);
        }
        s.done = true;
    };
    std::error_code ec;
    if (!fs::is_regular_file(pack, ec)) return end("File not found.");
    const std::uint64_t length = fs::file_size(pack, ec);
    File file(ec ? nullptr : std::fopen(pack.c_str(), "rb"));
    if (!file) return end("Cannot open bundle pack " + pack);
    std::vector<BundlePackRecord> records;
    if (std::string error = ReadBundlePackIndex(file.get(), length, pack, records); !error.empty())
        return end(std::move(error));

    const fs::path parent = fs::path(pack).parent_path();
    // For a pack given without a folder, such as a.bin, an empty folder would turn the target into
    // /name at the root.
    const std::string folder = parent.empty() ? "." : parent.generic_string();
    std::int64_t startTime = NowMs();
    s.bandWidth = 0;
    // Sleeps while this second's bytes reach the limit, in naps of at most 33 ms so a stop is seen soon.
    const auto throttle = [&] {
        const std::uint64_t limit = MaxBandwidth.load();
        std::int64_t elapsed = NowMs() - startTime;
        // With the default limit of 10485760 and pieces of 4096 bytes, the 2560th piece reaches
        // the limit. If that took 400 ms, the worker naps until 1000 ms have passed, then the
        // window and its count start again.
        while (limit != 0 && !s.cancelled && !s.stop && elapsed < kWindowMs && s.bandWidth >= limit) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::clamp(kWindowMs - elapsed, std::int64_t{1}, kMaxSleepMs)));
            elapsed = NowMs() - startTime;
        }
        if (elapsed >= kWindowMs) {
            startTime = NowMs();
            s.bandWidth = 0;
        }
    };

    char buffer[kReadBufferSize];
    for (std::size_t i = 0; i < records.size(); ++i) {
        const BundlePackRecord& record = records[i];
        {
            std::lock_guard lock(s.mutex);
            s.message = record.name;
        }
        s.dirty = true;
        const std::string target = folder + "/" + record.name;
        if (!IsIntact(target, record)) {
            fs::create_directories(fs::path(target).parent_path(), ec);
            File out(std::fopen(target.c_str(), "wb"));
            if (!out) return end("Cannot write " + target + " from " + RecordText(i, record, pack));
            // Skipped bundles leave the read position behind, so each copy seeks to its own
            // offset.
            if (fseeko(file.get(), static_cast<off_t>(record.offset), SEEK_SET) != 0)
                return end("Cannot read " + RecordText(i, record, pack));
            std::string error;
            for (std::uint64_t left = record.size; left > 0 && error.empty();) {
                if (s.stop) error = "Stopped while unpacking " + RecordText(i, record, pack);
                const std::size_t piece =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer));
                if (error.empty() && std::fread(buffer, 1, piece, file.get()) != piece)
                    error = "Cannot read " + RecordText(i, record, pack);
                if (error.empty() && std::fwrite(buffer, 1, piece, out.get()) != piece)
                    error = "Cannot write " + target + " from " + RecordText(i, record, pack);
                left -= piece;
                s.bandWidth += piece;
                if (error.empty()) throttle();
            }
            // Buffered bytes may be written only at the close, so its result counts too. release()
            // gives up the pointer, or the deleter would close the file a second time.
            if (std::fclose(out.release()) != 0 && error.empty())
                error = "Cannot write " + target + " from " + RecordText(i, record, pack);
            if (!error.empty()) {
                fs::remove(target, ec);  // a half-written bundle would pass a size check later
                return end(std::move(error));
            }
        }
        // Measured by the record's end in the pack, so skipped bundles count too: 200 bytes at
        // offset 300 in a pack of 1000 give 0.5.
        s.progress = static_cast<float>(static_cast<double>(record.offset + record.size) / length);
    }
    // Closed before the delete, because Windows normally refuses to remove an open file. A failed
    // delete becomes a note, not an error, as the bundles are already in place.
    file.reset();
    fs::remove(pack, ec);
    s.progress = 1;
    end({}, ec ? "Cannot delete " + pack + ": " + ec.message() : std::string());
}

}  // namespace Strata
