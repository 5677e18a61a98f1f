#pragma once
// The start-up text table: text key -> (column -> text), loaded from the configuration asset
// "Assets/ResSource/Config/TipsConfig.json" ({"tips": [{"name": key, "zh_cn": text, ...}, ...]}).
// The host reads the column "zh_cn". Process-wide, created on first access; main thread only.
#include <map>
#include <string>

namespace host {

class TipCenter {
  public:
    static inline const std::string kConfigPath = "Assets/ResSource/Config/TipsConfig.json";
    static inline const std::string kColumn = "zh_cn";

    static TipCenter& Instance();

    // Empties the table and loads it again. A missing asset, bad JSON or a missing "tips" array leaves
    // it empty; the first element of a key wins; a member that is not a string ends the loading with
    // an error, keeping the keys read before it.
    void InitTips();
    // The "zh_cn" text of `key`, or "" when the key or the column is missing.
    std::string GetTipStr(const std::string& key) const;

    std::map<std::string, std::map<std::string, std::string>> tipsMap;
};

}  // namespace host
