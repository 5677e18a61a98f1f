#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "devserver/faults.h"
#include "devserver/stop_flag.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

// Text in an answer's strings that stands for the server's own base URL ("http://127.0.0.1:PORT").
inline constexpr std::string_view kBaseUrlPlaceholder = "{base}";

// One scripted answer of the web service: given for requests whose "action" is `action` and, when
// `gameKey` is set, whose "game_key" is that key.
struct WebAnswer {
    std::string action;
    std::optional<std::string> gameKey;
    nlohmann::ordered_json answer;
};

struct WebAnswers {
    std::vector<WebAnswer> answers;
};

// Answers action "9" (the update query) with code 0, the server's root as "updateUrl" and, when
// `manifest` is given, the manifest to fetch as "version_info".
WebAnswers DefaultWebAnswers(const std::string& manifest = "");
// Reads the answers file format of the README. Both return an error text, empty on success.
std::string ParseWebAnswers(std::string_view json, WebAnswers& out);
std::string LoadWebAnswers(const std::filesystem::path& file, WebAnswers& out);

// The answer text for one request body: the first matching answer with the placeholder replaced by
// `baseUrl` and "action_id" added when missing; a JSON error answer when nothing matches. Sets `status`
// to the HTTP status to send (400 for a body that is not a JSON object).
std::string AnswerUpdateQuery(const WebAnswers& answers, std::string_view requestBody,
                              const std::string& baseUrl, int& status);

// The game's web service on POST of one path, shaped by its fault switches. Called on the HTTP server's
// connection threads.
class WebService {
  public:
    WebService(WebAnswers answers, FaultSet& faults, std::shared_ptr<const StopFlag> stop,
               std::function<std::string()> baseUrl);

    void Handle(const httplib::Request& req, httplib::Response& res);

  private:
    WebAnswers m_answers;
    FaultSet& m_faults;
    std::shared_ptr<const StopFlag> m_stop;
    std::function<std::string()> m_baseUrl;
};

}  // namespace devserver
