#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

// One fault switch. It applies to the requests whose URL path starts with `pathPrefix` (every request when
// empty), from the request after the first `after` requests of each such path on, and, when `times` is
// above 0, only to `times` requests of each path, so a client can be made to fail once and then succeed,
// or to see a file change between two requests.
struct Fault {
    std::string pathPrefix{};
    int times = 0;
    int after = 0;

    // File faults.
    std::string replaceWith{};             // serve this file (a path under the root) instead, validators too
    std::optional<uint64_t> rangeStart{};  // answer a range request from this byte instead of the one asked
    bool htmlPage = false;                 // 200 with an HTML error page instead of the content (a proxy's)

    // HTTP faults, for files and web answers alike.
    std::optional<uint64_t> dropAfterBytes{};  // close the connection after this many body bytes
    int64_t lengthDelta = 0;                   // announced Content-Length = real length + delta
    uint64_t rateBytesPerSecond = 0;           // 0 = no limit
    int status = 0;                            // answer this status instead of the content; 0 = off
    int delayMs = 0;                           // wait before answering

    // Web-service faults.
    std::optional<int> code{};  // replaces "code" of the answer
    bool emptyBody = false;     // 200 with an empty body
    bool zipBody = false;       // the answer packed into a zip archive
};

// Reads a fault from its command-line form "key=value,key=value,flag" (keys in the README). Web-service
// keys are accepted only when `web` is set. Returns an error text, empty on success.
std::string ParseFault(std::string_view text, bool web, Fault& out);

// The fault switches of one service; any thread may add, clear and take.
class FaultSet {
  public:
    void Add(Fault fault);
    void Clear();
    // The first rule that matches `path` and applies to this request. Every matching rule counts the
    // request as seen; the one returned counts it as applied.
    std::optional<Fault> Take(const std::string& path);

  private:
    struct Rule {
        Fault fault;
        std::map<std::string, int> seenByPath;     // requests of the path that reached this rule
        std::map<std::string, int> appliedByPath;  // of those, the ones the rule applied to
    };
    std::mutex m_mutex;
    std::vector<Rule> m_rules;
};

}  // namespace devserver
