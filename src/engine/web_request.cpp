/*
 * Runs one GET request, choosing the route in the constructor: local URLs are read on the spot,
 * others are handed to the curl worker. Both routes report through the shared WebTransfer, whose
 * `done` flag tells the owner that body and error are ready. The first call of text() or error()
 * after that moves both strings into the request, and later calls return the same strings.
 */
#include "engine/web_request.h"

#include <cctype>
#include <cstdio>

#include "engine/curl_worker.h"
#include "engine/file_layer.h"

namespace engine {
namespace {

constexpr std::string_view kFileScheme = "file://";

// `prefix` must be in lower case, as only the characters of `text` are lowered.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Marks a transfer that never reached the worker as done.
void FinishAtOnce(WebTransfer& t, std::string body, std::string error) {
    {
        std::lock_guard lock(t.mutex);
        t.body = std::move(body);
        t.error = std::move(error);
    }
    // Set last: the release store pairs with the acquire load in isDone(), so whoever sees `done`
    // also sees the body and error written above.
    t.done.store(true, std::memory_order_release);
}

bool WriteFile(const std::string& path, const std::string& content, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": cannot create file";
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // fclose is called first so that the file is closed even after a short write; it also reports
    // buffered data that could not be written out.
    if (std::fclose(f) != 0 || !written) {
        // Removes the partial file, so a failed write is not mistaken for a finished one.
        std::remove(path.c_str());
        error = path + ": cannot write file";
        return false;
    }
    return true;
}

}  // namespace

bool WebRequest::IsLocal(std::string_view url) {
    return StartsWithNoCase(url, kFileScheme) || url.find("://") == std::string_view::npos;
}

std::string WebRequest::LocalPath(std::string_view url) {
    if (!StartsWithNoCase(url, kFileScheme)) return std::string(url);
    url.remove_prefix(kFileScheme.size());
    // "file:///C:/x" names the drive path "C:/x".
    if (url.size() >= 3 && url[0] == '/' && url[2] == ':') url.remove_prefix(1);
    return std::string(url);
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url), {}));
}

std::unique_ptr<WebRequest> WebRequest::GetFile(std::string url, std::string savePath) {
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url), std::move(savePath)));
}

WebRequest::WebRequest(std::string url, std::string savePath)
    : m_url(std::move(url)), m_savePath(std::move(savePath)), m_transfer(std::make_shared<WebTransfer>()) {
    // The transfer must be filled in before either route below starts, since the worker may pick
    // it up at once.
    m_transfer->url = m_url;
    m_transfer->savePath = m_savePath;
    if (IsLocal(m_url))
        ReadLocal();
    else
        StartTransfer();
}

WebRequest::~WebRequest() {
    Abort();
}

void WebRequest::ReadLocal() {
    std::string content, error;
    if (FileLayer::ReadAll(LocalPath(m_url), content, &error)) {
        m_transfer->received = m_transfer->total = content.size();
        // Once the body is in the file the memory copy is dropped, so text() stays empty for a
        // saved request.
        if (!m_savePath.empty() && WriteFile(m_savePath, content, error)) content.clear();
    }
    FinishAtOnce(*m_transfer, std::move(content), std::move(error));
}

void WebRequest::StartTransfer() {
    if (!m_savePath.empty()) {
        m_transfer->file = std::fopen(m_savePath.c_str(), "wb");
        if (!m_transfer->file) {
            // The worker never sees this transfer; the request is already done, with an error,
            // when the factory returns.
            FinishAtOnce(*m_transfer, {}, m_savePath + ": cannot create file");
            return;
        }
    }
    CurlWorker::Instance().Add(m_transfer);
}

bool WebRequest::isDone() const {
    return m_transfer->done.load(std::memory_order_acquire);
}

float WebRequest::progress() const {
    if (isDone()) return 1.0f;
    const uint64_t total = totalBytes();
    // The division is done in double to keep large byte counts exact; 512 of 2048 bytes gives
    // 0.25.
    return total ? static_cast<float>(static_cast<double>(downloadedBytes()) / static_cast<double>(total))
                 : 0.0f;
}

uint64_t WebRequest::downloadedBytes() const {
    return m_transfer->received.load(std::memory_order_relaxed);
}
uint64_t WebRequest::totalBytes() const {
    return m_transfer->total.load(std::memory_order_relaxed);
}
long WebRequest::responseCode() const {
    return m_transfer->responseCode.load();
}

void WebRequest::TakeResult() const {
    // Before the end nothing is taken and both strings read empty. `m_taken` stops a second call
    // from overwriting the result with the moved-from strings.
    if (m_taken || !isDone()) return;
    std::lock_guard lock(m_transfer->mutex);
    m_text = std::move(m_transfer->body);
    m_error = std::move(m_transfer->error);
    m_taken = true;
}

const std::string& WebRequest::error() const {
    TakeResult();
    return m_error;
}

const std::string& WebRequest::text() const {
    TakeResult();
    return m_text;
}

void WebRequest::Abort() {
    // Local requests are done on construction, so neither Abort nor the destructor disturbs the
    // worker for them.
    if (isDone()) return;
    m_transfer->aborted.store(true);
    // The flag is set before the wake-up, so the worker can find it when it looks.
    CurlWorker::Instance().Wake();
}

}  // namespace engine
