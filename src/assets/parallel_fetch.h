#pragma once
// The files of a download operation fetched several at a time. The operation begins it on the main
// thread; from then on each transfer that ends starts the next file from its own download worker, so a
// freed slot never waits for a frame. The first failure stops it: nothing more starts and the transfers in
// flight are cancelled. The operation reads the figures once per frame (Look).
//
// Threads: Begin and Stop on the main thread, Look on any; the workers call in when a transfer ends. One
// mutex guards the state; the transfers only get cancelled under it, never waited for.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "assets/download.h"
#include "assets/download_info.h"

namespace Strata {

class ParallelFetch : public std::enable_shared_from_this<ParallelFetch> {
  public:
    // `files` as they are to be fetched (save paths and all); `slots` transfers at once, at least 1.
    ParallelFetch(std::vector<DownloadInfo> files, int slots);

    // Starts the first `slots` files.
    void Begin();
    // Starts nothing more and cancels the transfers in flight.
    void Stop();

    struct Figures {
        std::uint64_t bytes = 0;  // bytes of the arrived files and of those in flight
        std::size_t arrived = 0;  // files fetched completely
        Download::Ptr failed;     // the first transfer that failed
        bool cleared = false;     // the download batch was cleared under it
    };
    Figures Look();
    // The arrived files in list order: their index and the size they arrived with.
    std::vector<std::pair<std::size_t, std::uint64_t>> Arrived();
    std::size_t count() const { return m_files.size(); }

  private:
    void StartMore();
    void Finished(std::size_t index, Download& download);

    const std::vector<DownloadInfo> m_files;
    const std::size_t m_slots;
    std::uint64_t m_generation = 0;

    std::mutex m_mutex;
    std::size_t m_next = 0;
    std::vector<std::pair<std::size_t, Download::Ptr>> m_inFlight;
    std::vector<std::uint64_t> m_arrivedSizes;  // by index; meaningful where m_hasArrived
    std::vector<bool> m_hasArrived;
    std::size_t m_arrived = 0;
    std::uint64_t m_arrivedBytes = 0;
    Download::Ptr m_failed;
    bool m_stopped = false;
    bool m_cleared = false;
};

}  // namespace Strata
