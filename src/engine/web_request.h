#pragma once
// One GET request whose body goes into memory or is streamed into a file.
//
//   auto request = WebRequest::Get(url);
//   co_await *request;                      // routines wait on isDone()
//   if (request->error().empty()) Use(request->text());
//
// Local paths, "file://" URLs and package paths ("ARCHIVE!/ENTRY") are read through FileLayer without the
// network and are done when the factory returns. "http://" and "https://" URLs run on the web worker thread
// (libcurl, certificate validation on); the owner polls them. A request is owned and polled by one thread
// (normally the main thread); destroying it before it is done aborts the transfer.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct WebTransfer;

class WebRequest {
  public:
    // Fetches `url` into memory.
    static std::unique_ptr<WebRequest> Get(std::string url);
    // Streams `url` into the file `savePath` (replaced; its folder must exist). A failed or aborted
    // request leaves no file behind.
    static std::unique_ptr<WebRequest> GetFile(std::string url, std::string savePath);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return m_url; }
    bool isDone() const;
    // Received share of the body, 0..1: 0 while the length is unknown, 1 once done.
    float progress() const;
    uint64_t downloadedBytes() const;
    // Length of the body, 0 while unknown.
    uint64_t totalBytes() const;
    // HTTP status of the last response; 0 for local reads and before a response arrived.
    long responseCode() const;
    // Empty until done and on success; the failure text otherwise (curl's message for network failures).
    const std::string& error() const;
    // The body of a memory request, once done.
    const std::string& text() const;

    // Stops a transfer in flight; it ends done with the error "Request aborted".
    void Abort();

    // True for URLs read without the network (no "scheme://" other than "file://").
    static bool IsLocal(std::string_view url);
    // The file path a local URL names ("file:///a/b" gives "/a/b").
    static std::string LocalPath(std::string_view url);

  private:
    WebRequest(std::string url, std::string savePath);
    void ReadLocal();
    void StartTransfer();
    void TakeResult() const;

    std::string m_url;
    std::string m_savePath;
    std::shared_ptr<WebTransfer> m_transfer;
    mutable bool m_taken = false;
    mutable std::string m_text;
    mutable std::string m_error;
};

}  // namespace engine
