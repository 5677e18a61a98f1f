/*
 * Answers update queries with JSON chosen from a list of scripted answers. DefaultWebAnswers or
 * ParseWebAnswers builds the list; Handle passes it to AnswerUpdateQuery, which picks an entry by
 * action and game key and fills in the base URL. Handle wraps this in the fault taken for the
 * path: delay or status first, then changes to the text, then SendBody for length and speed.
 * Answering leaves the list unchanged, as a match is copied before its placeholders are replaced.
 */
#include "devserver/web_service.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

#include "devserver/response_writer.h"
#include "devserver/zip_stream.h"

namespace devserver {
namespace {

using Json = nlohmann::ordered_json;

// Descends through nested objects and arrays, replacing in string values and leaving member names
// alone. The search resumes behind the inserted text, so a base URL that contains the placeholder
// cannot loop forever.
void ReplacePlaceholder(Json& value, const std::string& baseUrl) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        for (size_t at = text.find(kBaseUrlPlaceholder); at != std::string::npos;
             at = text.find(kBaseUrlPlaceholder, at + baseUrl.size())) {
            text.replace(at, kBaseUrlPlaceholder.size(), baseUrl);
        }
        value = text;
    } else if (value.is_structured()) {
        for (Json& member : value) ReplacePlaceholder(member, baseUrl);
    }
}

// A JSON value given as text or number, the way clients send "action".
std::string AsText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    // dump() turns the number 9 into the text "9", so both forms compare equal. Null, arrays and
    // objects give an empty text, which ParseAnswer rejects as a missing action.
    if (value.is_number() || value.is_boolean()) return value.dump();
    return {};
}

std::string ErrorAnswer(int code, const std::string& action, const std::string& message) {
    Json answer = {{"code", code}, {"action_id", action}, {"log_content", message}};
    return answer.dump();
}

std::string ParseAnswer(const Json& item, WebAnswer& out) {
    if (!item.is_object()) return "each answer must be an object";
    if (!item.contains("action") || AsText(item["action"]).empty()) return "an answer has no \"action\"";
    if (!item.contains("answer") || !item["answer"].is_object()) return "an answer has no \"answer\" object";
    out.action = AsText(item["action"]);
    if (item.contains("game_key")) {
        if (!item["game_key"].is_string()) return "\"game_key\" must be a string";
        out.gameKey = item["game_key"].get<std::string>();
    }
    out.answer = item["answer"];
    return "";
}

}  // namespace

WebAnswers DefaultWebAnswers(const std::string& manifest) {
    WebAnswer update;
    update.action = "9";
    // The placeholder stays in the text until a request is answered, when the base URL is asked
    // for. No game key is set, so the entry matches whatever key is sent.
    update.answer = {{"code", 0}, {"updateUrl", std::string(kBaseUrlPlaceholder) + "/"}};
    if (!manifest.empty()) update.answer["version_info"] = manifest;
    return WebAnswers{{update}};
}

std::string ParseWebAnswers(std::string_view json, WebAnswers& out) {
    Json document = Json::parse(json, nullptr, false);
    if (document.is_discarded()) return "the answers file is not valid JSON";
    if (!document.is_object() || !document.contains("answers") || !document["answers"].is_array()) {
        return "the answers file needs an \"answers\" array";
    }
    // Collected separately so that an error in a later entry leaves the caller's answers as they
    // were.
    WebAnswers answers;
    for (const Json& item : document["answers"]) {
        WebAnswer answer;
        if (std::string error = ParseAnswer(item, answer); !error.empty()) return error;
        answers.answers.push_back(std::move(answer));
    }
    out = std::move(answers);
    return "";
}

std::string LoadWebAnswers(const std::filesystem::path& file, WebAnswers& out) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return "cannot read " + file.string();
    std::ostringstream text;
    text << stream.rdbuf();
    std::string error = ParseWebAnswers(text.str(), out);
    return error.empty() ? "" : file.string() + ": " + error;
}

std::string AnswerUpdateQuery(const WebAnswers& answers, std::string_view requestBody,
                              const std::string& baseUrl, int& status) {
    Json request = Json::parse(requestBody, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
        status = 400;
        return ErrorAnswer(-1, "", "the request is not a JSON object");
    }
    status = 200;
    std::string action = request.contains("action") ? AsText(request["action"]) : "";
    std::string gameKey = request.contains("game_key") ? AsText(request["game_key"]) : "";
    for (const WebAnswer& candidate : answers.answers) {
        // The first match wins, so an entry with a game key must stand before one for the same
        // action without a key, or it is never reached.
        if (candidate.action != action || (candidate.gameKey && *candidate.gameKey != gameKey)) continue;
        Json answer = candidate.answer;
        ReplacePlaceholder(answer, baseUrl);
        if (!answer.contains("action_id")) answer["action_id"] = action;
        return answer.dump();
    }
    // An unknown action is reported in the JSON with code 1 while the HTTP status stays 200.
    return ErrorAnswer(1, action, "no answer for action \"" + action + "\"");
}

WebService::WebService(WebAnswers answers, FaultSet& faults, std::shared_ptr<const StopFlag> stop,
                       std::function<std::string()> baseUrl)
    : m_answers(std::move(answers)),
      m_faults(faults),
      m_stop(std::move(stop)),
      m_baseUrl(std::move(baseUrl)) {}

void WebService::Handle(const httplib::Request& req, httplib::Response& res) {
    std::optional<Fault> fault = m_faults.Take(req.path);
    const Fault* active = fault ? &*fault : nullptr;
    if (AnswerLeadingFault(active, res, *m_stop)) return;

    std::string text = AnswerUpdateQuery(m_answers, req.body, m_baseUrl(), res.status);
    // A 400 answer keeps its own code; the "no answer" text has status 200 and so does get the
    // fault's code.
    if (active && active->code && res.status == 200) {
        Json answer = Json::parse(text);
        answer["code"] = *active->code;
        text = answer.dump();
    }
    std::string contentType = "application/json;charset=UTF-8";
    if (active && active->zipBody) {
        text = MakeZipArchive("answer.json", text);
        contentType = "application/zip";
    }
    // Comes after zipping, so with both faults the body is empty but the content type remains
    // application/zip.
    if (active && active->emptyBody) text.clear();
    SendBody(res, Body::FromString(std::move(text)), contentType, active, m_stop);
}

}  // namespace devserver
