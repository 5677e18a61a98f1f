#pragma once
// ExLoadCreateDownLoad: downloads one web picture for the loaders that show it, on its own scene object
// "ExLoadCreateDownLoad", and destroys that object when done. Each frame of the download the listeners'
// progress callbacks get (integer part of progress x 100) modulo 100; one frame after the request is
// done the picture is decoded and, when it decodes, written to its cache file (a temporary file renamed
// into place, so a crash never leaves a cut picture behind), then each listener's action gets the
// texture, or its error callback is called; then every end callback.
//
// Sharing: a second loader asking for a URL that is downloading joins the running download. A body
// larger than maxBytes() (default 16 MiB) is refused. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/bundle_objects.h"
#include "engine/component.h"
#include "engine/routine.h"

namespace host {

class ExLoadCreateDownLoad : public engine::Component {
  public:
    using Action = std::function<void(std::shared_ptr<engine::Texture>)>;
    struct Listener {
        std::function<void(int)> doneCall;
        std::function<void()> endDoneCall;
        std::function<void()> errorCall;
        Action action;
    };
    static inline const std::string kNodeName = "ExLoadCreateDownLoad";
    static constexpr std::uint64_t kDefaultMaxBytes = 16ull << 20;

    static std::uint64_t maxBytes();
    static void SetMaxBytes(std::uint64_t bytes);
    // The download of `url` under way, or null.
    static ExLoadCreateDownLoad* Running(const std::string& url);

    // Starts downloading `url` into `cachePath` with its first listener; returns the listener's id.
    int DownLoadImage(const std::string& url, const std::string& cachePath, Listener listener);
    // Adds a listener to the running download; returns its id.
    int Join(Listener listener);
    // Removes a listener; the download stops when none is left.
    void Leave(int id);
    // Stops the download: no listener is called, and the scene object goes.
    void StopDownLoadImage();

    void OnDestroy() override;

  private:
    engine::Routine Download();
    void Finish(const std::string& bytes, std::string error);
    bool SaveToCache(const engine::Image& image);

    std::string m_url;
    std::string m_cachePath;
    std::map<int, Listener> m_listeners;
    int m_nextId = 1;
    std::optional<engine::RoutineId> m_routine;
    bool m_inCallbacks = false;    // the routine is calling the progress callbacks
    bool m_stopRequested = false;  // a callback stopped the download
    bool m_ended = false;
};

}  // namespace host
