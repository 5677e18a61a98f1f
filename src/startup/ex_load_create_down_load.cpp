/*
 * Runs one picture download as a routine that polls the request once per frame, then hands the
 * body to Finish for decoding, caching and reporting. A table keyed by URL holds handles to the
 * running downloads, so callers can find one and join it. A download ends either through
 * StopDownLoadImage or through Finish. Both set m_ended and destroy the scene object, and the flag
 * keeps a late stop from doing it twice.
 */
#include "startup/ex_load_create_down_load.h"

#include <unistd.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/image.h"
#include "engine/web_request.h"
#include "resources/resource_mgr_ex.h"

namespace host {

namespace {

std::uint64_t& MaxBytes() {
    static std::uint64_t bytes = ExLoadCreateDownLoad::kDefaultMaxBytes;
    return bytes;
}

std::map<std::string, engine::Handle<ExLoadCreateDownLoad>>& Downloads() {
    static std::map<std::string, engine::Handle<ExLoadCreateDownLoad>> downloads;
    return downloads;
}

}  // namespace

std::uint64_t ExLoadCreateDownLoad::maxBytes() {
    return MaxBytes();
}
void ExLoadCreateDownLoad::SetMaxBytes(std::uint64_t bytes) {
    MaxBytes() = bytes;
}

ExLoadCreateDownLoad* ExLoadCreateDownLoad::Running(const std::string& url) {
    auto it = Downloads().find(url);
    if (it == Downloads().end()) return nullptr;
    // An entry whose component has gone tests false; it is dropped here so the caller starts
    // afresh.
    if (!it->second) {
        Downloads().erase(it);
        return nullptr;
    }
    return it->second.Get();
}

int ExLoadCreateDownLoad::DownLoadImage(const std::string& url, const std::string& cachePath,
                                        Listener listener) {
    m_url = url;
    m_cachePath = cachePath;
    // The listener and the table entry are in place before the routine starts, so its first step
    // finds both whenever it runs.
    const int id = Join(std::move(listener));
    Downloads()[url] = this;
    m_routine = StartRoutine(Download());
    return id;
}

int ExLoadCreateDownLoad::Join(Listener listener) {
    // Ids start at 1 and are not reused within a download, so the 0 a loader holds when idle
    // matches no listener.
    m_listeners.emplace(m_nextId, std::move(listener));
    return m_nextId++;
}

void ExLoadCreateDownLoad::Leave(int id) {
    m_listeners.erase(id);
    if (m_listeners.empty()) StopDownLoadImage();
}

void ExLoadCreateDownLoad::StopDownLoadImage() {
    if (m_ended) return;
    m_listeners.clear();
    if (m_inCallbacks) {  // the routine is running the callback: it ends itself after it
        m_stopRequested = true;
        return;
    }
    m_ended = true;
    if (m_routine) StopRoutine(*m_routine);
    m_routine.reset();
    engine().Destroy(&node());
}

void ExLoadCreateDownLoad::OnDestroy() {
    // The pointer comparison matters because Finish calls this before the object is destroyed. By
    // the time destruction calls it again, a newer download may own the entry for the same URL,
    // and that entry must stay.
    if (auto it = Downloads().find(m_url); it != Downloads().end() && it->second.Get() == this)
        Downloads().erase(it);
}

engine::Routine ExLoadCreateDownLoad::Download() {
    auto request = engine::WebRequest::Get(m_url);
    std::string refused;
    while (!request->isDone()) {
        // The announced total allows an early refusal; the bytes received so far catch a body
        // whose total is unknown or too low.
        if (request->downloadedBytes() > maxBytes() || request->totalBytes() > maxBytes()) {
            refused = "the picture is larger than " + std::to_string(maxBytes()) + " bytes";
            request->Abort();
            break;
        }
        // A progress of 0.456 reports 45, while a full 1.0 wraps to 0, so listeners never see 100.
        const int percent = static_cast<int>(request->progress() * 100) % 100;
        m_inCallbacks = true;
        // The loop walks a copy because a callback may join or leave, which changes m_listeners.
        // The contains test skips a listener that an earlier callback in the same round removed.
        for (auto& [id, listener] : std::map(m_listeners))
            if (listener.doneCall && m_listeners.contains(id)) listener.doneCall(percent);
        m_inCallbacks = false;
        if (m_stopRequested) {
            m_ended = true;
            m_routine.reset();
            engine().Destroy(&node());
            co_return;
        }
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    // Checked again on the final body, since a request that completes between two frames may never
    // have been measured at its full size.
    if (refused.empty() && request->isDone() && request->text().size() > maxBytes())
        refused = "the picture is larger than " + std::to_string(maxBytes()) + " bytes";
    std::string error = refused.empty() ? request->error() : refused;
    if (error.empty() && request->responseCode() >= 400)
        error = "HTTP status " + std::to_string(request->responseCode());
    m_routine.reset();
    Finish(error.empty() ? request->text() : std::string(), std::move(error));
}

void ExLoadCreateDownLoad::Finish(const std::string& bytes, std::string error) {
    engine::Image image;
    // Success is judged by error staying empty, so a failed decode takes the same path as a failed
    // request.
    if (error.empty()) engine::DecodeImage(bytes, image, error);
    std::shared_ptr<engine::Texture> texture;
    if (error.empty()) {
        // Saving comes before the move, which empties image, and before the listeners run, because
        // a loader's action looks for the cache file first.
        SaveToCache(image);
        texture = std::make_shared<engine::Texture>(m_url, std::move(image));
    } else {
        engine::EngineLog::Warning("ExLoadCreateDownLoad: " + m_url + ": " + error);
    }
    OnDestroy();  // no longer running: a new request for the URL starts a new download
    m_ended = true;
    // Callbacks may call Leave or StopDownLoadImage; with the list moved out and m_ended set,
    // neither disturbs these loops.
    const auto listeners = std::move(m_listeners);
    m_listeners.clear();
    for (const auto& [id, listener] : listeners) {
        if (texture && listener.action) listener.action(texture);
        if (!texture && listener.errorCall) listener.errorCall();
    }
    for (const auto& [id, listener] : listeners)
        if (listener.endDoneCall) listener.endDoneCall();
    engine().Destroy(&node());
}

bool ExLoadCreateDownLoad::SaveToCache(const engine::Image& image) {
    std::string png, error;
    const std::string temporary = m_cachePath + ".part" + std::to_string(getpid());
    try {
        // The cache holds PNG data whatever the address ends in, so a file named ".jpg" is still a
        // PNG. An encoding failure is thrown to share the cleanup below.
        if (!engine::EncodePng(image, png, error)) throw std::runtime_error(error);
        ResManager::ResourceMgrEx::SaveFile(png, temporary);
        std::filesystem::rename(temporary, m_cachePath);
        return true;
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        engine::EngineLog::Warning("ExLoadCreateDownLoad: cannot cache " + m_url + ": " + e.what());
        return false;
    }
}

}  // namespace host
