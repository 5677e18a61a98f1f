#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "devserver/faults.h"
#include "devserver/stop_flag.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

// The file under `root` that a URL path names, or none when the path climbs out of the root with "..",
// or names no regular file.
std::optional<std::filesystem::path> ResolveUnderRoot(const std::filesystem::path& root,
                                                      const std::string& urlPath);

// The update server: GET and HEAD of the files under a root folder, whole or as one byte range, shaped
// by the fault switches. Called on the HTTP server's connection threads.
class FileServer {
  public:
    FileServer(std::filesystem::path root, FaultSet& faults, std::shared_ptr<const StopFlag> stop);

    void Handle(const httplib::Request& req, httplib::Response& res);

  private:
    std::filesystem::path m_root;
    FaultSet& m_faults;
    std::shared_ptr<const StopFlag> m_stop;
};

}  // namespace devserver
