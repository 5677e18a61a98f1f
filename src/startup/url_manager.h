#pragma once
// The "Url" manager: reads the game configuration "gameconfig.json" from the streaming assets when it is
// created (an override "gameconfigEx.json" in the persistent-data folder wins), and keeps the values of
// the web service's answers by key for the scripts.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/component.h"
#include "framework/app_const.h"

namespace host {

class UrlManager : public engine::Component {
  public:
    void Awake() override { OnInitUrl(); }

    void OnInitUrl();
    // Stores every value of an answer but "code", "action_id" and "log_content"; earlier keys stay.
    void ParseServerJson(const nlohmann::ordered_json& jsonData);

    std::string GetServerData(const std::string& key) const;
    std::string GetServerDataValue(const std::string& key) const { return GetServerData(key); }
    std::string GetGameUrl() const { return m_serverConfig.gameUrl; }
    std::string GetAccountUrl() const { return m_serverConfig.gameUrl; }
    std::string GetGameKey() const { return m_serverConfig.gameKey; }
    std::string GetSource() const { return m_serverConfig.source; }
    bool IsOutPackage() const { return isOutPackage; }
    std::string GetUpdateUrl(bool bSecondUrl) const {
        return GetServerData(bSecondUrl ? "updateUrl2" : "updateUrl");
    }
    std::string GetForceUpdateUrl() const { return GetServerData("force_update_url"); }
    std::string GetLangUpdateUrl() const { return GetServerData("languageUrl"); }
    bool isReview() const;
    bool GetIsShowUpdateView(const std::string& key) const { return GetServerData(key) == "1"; }
    bool GetIsShowUpdateView() const { return false; }

    const ServerConfig& serverConfig() const { return m_serverConfig; }

    ServerConfig m_serverConfig;
    bool isOutPackage = false;

  private:
    std::map<std::string, std::string> m_serverUrlDic;
};

}  // namespace host
