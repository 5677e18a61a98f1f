/*
 * Converts the settings to and from JSON. Save() leaves out an empty key and a download count of
 * 1, and Read() fills absent keys with those same defaults, so both sides must change together.
 */
#include "assets/player_settings.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"

namespace Strata {

PlayerSettings PlayerSettings::Read(const std::string& path) {
    PlayerSettings settings;
    std::string text;
    if (!engine::FileLayer::Exists(path) || !engine::FileLayer::ReadAll(path, text)) return settings;
    try {
        const auto j = nlohmann::json::parse(text);
        settings.assets = j.value("assets", std::vector<std::string>{});
        settings.manifests = j.value("manifests", std::vector<std::string>{});
        settings.publicKey = j.value("publicKey", std::string());
        // A stored 0 becomes 1 and 25 becomes 10; text in place of the number throws and ends in
        // the handler below.
        settings.parallelDownloads = std::clamp(j.value("parallelDownloads", 1), 1, kMaxParallelDownloads);
    } catch (const std::exception& e) {
        engine::EngineLog::Error(path + ": invalid player settings: " + e.what());
        // Fields filled before the exception are dropped, so a half-read file does not leave mixed
        // settings.
        return {};
    }
    return settings;
}

PlayerSettings PlayerSettings::Load() {
    return Read(engine::FileLayer::Join(engine::Application::streamingAssetsPath(), kFileName));
}

std::string PlayerSettings::Save(const std::string& path) const {
    nlohmann::json j = {{"assets", assets}, {"manifests", manifests}};
    if (!publicKey.empty()) j["publicKey"] = publicKey;
    if (parallelDownloads != 1) j["parallelDownloads"] = parallelDownloads;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return path + ": cannot create file";
    out << j.dump(2);
    // Closing flushes the buffer, so a write error that shows only then still reaches the check
    // below.
    out.close();
    return out ? std::string() : path + ": cannot write file";
}

}  // namespace Strata
