/*
 * Fetches a list of files through a fixed number of slots. Begin() fills the slots; the callback
 * of each transfer enters Finished(), which books the result and has StartMore() take the next
 * file, or stops the rest after a failure. The object must be owned by a shared_ptr before
 * Begin(), since the callbacks reach it through a weak reference.
 */
#include "assets/parallel_fetch.h"

#include <algorithm>

namespace Strata {

ParallelFetch::ParallelFetch(std::vector<DownloadInfo> files, int slots)
    : m_files(std::move(files)),
      m_slots(static_cast<std::size_t>(std::max(1, slots))),
      m_arrivedSizes(m_files.size(), 0),
      m_hasArrived(m_files.size(), false) {}

void ParallelFetch::Begin() {
    // Taken once, so files started later by workers still belong to the batch that was current
    // here.
    m_generation = Download::Generation();
    std::lock_guard lock(m_mutex);
    StartMore();
}

void ParallelFetch::Stop() {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    for (auto& [index, download] : m_inFlight) download->Cancel();
}

// With the lock held: fills the free slots.
void ParallelFetch::StartMore() {
    const std::weak_ptr<ParallelFetch> self = weak_from_this();
    // With 3 slots and 5 files the first call starts indexes 0 to 2; the next two successes start
    // 3 and 4.
    while (!m_stopped && m_inFlight.size() < m_slots && m_next < m_files.size()) {
        const std::size_t index = m_next++;
        auto download = Download::StartNow(
            m_files[index],
            [self, index](Download& done) {
                if (const auto fetch = self.lock()) fetch->Finished(index, done);
            },
            m_generation);
        if (!download) {
            m_stopped = m_cleared = true;
            return;
        }
        // The lock is still held, so a worker that ends at once waits in Finished() until its
        // transfer is listed.
        m_inFlight.emplace_back(index, std::move(download));
    }
}

// A transfer's worker, once its status is final.
void ParallelFetch::Finished(std::size_t index, Download& download) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_inFlight, [&](const auto& entry) { return entry.second.get() == &download; });
    if (download.status() != DownloadStatus::Success) {
        // Only the first failure is kept; the transfers cancelled below do not replace it.
        if (!m_failed) m_failed = download.shared_from_this();
        m_stopped = true;
        for (auto& [other, transfer] : m_inFlight) transfer->Cancel();
        return;
    }
    m_hasArrived[index] = true;
    m_arrivedSizes[index] = download.size();
    ++m_arrived;
    m_arrivedBytes += download.downloadedBytes();
    StartMore();
}

ParallelFetch::Figures ParallelFetch::Look() {
    std::lock_guard lock(m_mutex);
    Figures f;
    f.bytes = m_arrivedBytes;
    // Finished() moves a transfer from this list to the arrived sum under one lock, so its bytes
    // are not counted twice.
    for (const auto& [index, download] : m_inFlight) {
        f.bytes += download->downloadedBytes();
        // A transfer that failed before its worker ran (a path that leaves its folder, a cleared batch)
        // never reaches Finished.
        if (!m_failed && download->status() == DownloadStatus::Failed) m_failed = download;
    }
    f.arrived = m_arrived;
    f.failed = m_failed;
    f.cleared = m_cleared;
    return f;
}

std::vector<std::pair<std::size_t, std::uint64_t>> ParallelFetch::Arrived() {
    std::lock_guard lock(m_mutex);
    std::vector<std::pair<std::size_t, std::uint64_t>> arrived;
    for (std::size_t i = 0; i < m_files.size(); ++i)
        if (m_hasArrived[i]) arrived.emplace_back(i, m_arrivedSizes[i]);
    return arrived;
}

}  // namespace Strata
