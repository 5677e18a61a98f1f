/*
 * Loads the start-up texts from one JSON asset and answers lookups by key. InitTips clears the
 * table, parses the asset and stores the columns of each element; GetTipStr then reads a single
 * column. Lookups made before InitTips has filled the table return an empty string.
 */
#include "startup/tip_center.h"

#include <nlohmann/json.hpp>

#include "engine/engine_log.h"
#include "resources/ui_asset_source.h"

namespace host {

namespace {

// Copies every member of one element as column -> text; false (logged) at a member that is not text.
bool ReadElement(const std::string& key, const nlohmann::json& element,
                 std::map<std::string, std::string>& columns) {
    for (const auto& [column, value] : element.items()) {
        if (!value.is_string()) {
            engine::EngineLog::Error("InitTips: " + key + "." + column + " is not a string");
            return false;
        }
        columns[column] = value.get<std::string>();
    }
    return true;
}

}  // namespace

TipCenter& TipCenter::Instance() {
    static TipCenter instance;
    return instance;
}

void TipCenter::InitTips() {
    tipsMap.clear();
    const ui::LoadedAsset asset = LoadUiAsset(kConfigPath);
    if (!asset.error.empty()) return;
    // The final `false` turns parse exceptions off, so bad input comes back as a discarded value.
    const auto json = nlohmann::json::parse(asset.bytes, nullptr, false);
    if (json.is_discarded()) {
        engine::EngineLog::Error("InitTips: " + kConfigPath + " is not JSON");
        return;
    }
    // A root that is not an object also yields end(), so one test covers it and a missing "tips".
    const auto tips = json.is_object() ? json.find("tips") : json.end();
    if (tips == json.end() || !tips->is_array()) return;
    for (const auto& element : *tips) {
        const auto name = element.is_object() ? element.find("name") : element.end();
        if (name == element.end() || !name->is_string()) {
            engine::EngineLog::Error("InitTips: a tip without a text \"name\"");
            return;
        }
        const std::string key = name->get<std::string>();
        // Skipping comes before ReadElement, so a bad member in a duplicate does not stop the
        // loading.
        if (tipsMap.contains(key)) continue;  // the first element of a key wins
        std::map<std::string, std::string> columns;
        // Columns are gathered aside and stored only when complete, so a failing element leaves no
        // partial entry.
        if (!ReadElement(key, element, columns)) return;
        tipsMap.emplace(key, std::move(columns));
    }
    engine::EngineLog::Warning("InitTips() 2");
}

std::string TipCenter::GetTipStr(const std::string& key) const {
    const auto tip = tipsMap.find(key);
    if (tip == tipsMap.end()) return "";
    const auto text = tip->second.find(kColumn);
    return text == tip->second.end() ? "" : text->second;
}

}  // namespace host
