#include "startup/url_manager.h"

#include <limits>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"

namespace host {
namespace {

// Keys absent from the file keep the built-in defaults; values that are not strings are refused.
bool ReadConfig(const std::string& text, ServerConfig& out) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return false;
    ServerConfig config;
    for (auto [key, field] : {std::pair{"gameUrl", &config.gameUrl}, std::pair{"source", &config.source},
                              std::pair{"gameKey", &config.gameKey}}) {
        auto it = j.find(key);
        if (it == j.end()) continue;
        if (!it->is_string()) return false;
        *field = it->get<std::string>();
    }
    out = config;
    return true;
}

// First piece of "N_N_N_N" read as a decimal integer (an optional sign, then digits, any number of them);
// false when it is not one. Values beyond the range of `long` saturate, which keeps the comparison right.
bool FirstNumber(const std::string& gameKey, long& out) {
    const std::string first = gameKey.substr(0, gameKey.find('_'));
    size_t i = (!first.empty() && (first[0] == '-' || first[0] == '+')) ? 1 : 0;
    const bool negative = i == 1 && first[0] == '-';
    if (i == first.size() || first.find_first_not_of("0123456789", i) != std::string::npos) return false;
    constexpr long kMax = std::numeric_limits<long>::max();
    long value = 0;
    for (; i < first.size(); ++i) {
        const int digit = first[i] - '0';
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    out = negative ? -value : value;
    return true;
}

// The configuration as logged: the game key is a credential of the game, so only its length shows.
std::string MaskedConfig(const std::string& text) {
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (const auto key = j.find("gameKey"); key != j.end() && key->is_string())
        *key = std::string(key->get<std::string>().size(), '*');
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void UrlManager::OnInitUrl() {
    const std::string path = engine::FileLayer::Join(engine::Application::streamingAssetsPath(),
                                                     ResManager::PathConst::GAME_CONFIG_FILE_NAME);
    const std::string overridePath = engine::FileLayer::Join(engine::Application::persistentDataPath(),
                                                             ResManager::PathConst::GAME_CONFIG_FILE_NAME_EX);
    engine::EngineLog::Warning("===--- GameConfig Path = " + path);
    std::string text;
    const char* usePos = "gameconfigEx";
    if (!engine::FileLayer::ReadAll(overridePath, text)) {
        usePos = "gameconfig";
        if (!engine::FileLayer::ReadAll(path, text)) text.clear();
    }
    m_serverConfig = ServerConfig();
    if (!text.empty()) {
        if (ReadConfig(text, m_serverConfig))
            engine::EngineLog::Log("jsonStr  " + MaskedConfig(text) + ",usePos=" + usePos);
        else
            engine::EngineLog::Error(std::string("UrlManager: ") + usePos +
                                     " is not a JSON object of strings; using the defaults");
    }
    long first = 0;
    isOutPackage = false;
    if (FirstNumber(m_serverConfig.gameKey, first))
        isOutPackage = first > 100;
    else
        engine::EngineLog::Error("UrlManager: gameKey does not start with a number");
}

void UrlManager::ParseServerJson(const nlohmann::ordered_json& jsonData) {
    if (!jsonData.is_object()) return;
    for (const auto& [key, value] : jsonData.items()) {
        if (key == "code" || key == "action_id" || key == "log_content") continue;
        m_serverUrlDic[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
}

std::string UrlManager::GetServerData(const std::string& key) const {
    auto it = m_serverUrlDic.find(key);
    return it == m_serverUrlDic.end() ? std::string() : it->second;
}

// The stored "isss" does not change the answer: the review switch stays off.
bool UrlManager::isReview() const {
    return AppConst::MajiaMode();
}

}  // namespace host
