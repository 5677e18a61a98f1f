/*
 * Holds the settings as one JSON object in memory, read from disk at the first access and written
 * back by Save. Getters, setters and key operations all go through Settings(), which does the
 * loading. Setting or deleting a key changes memory alone, so the change is lost if Reload or the
 * end of the process comes before Save.
 */
#include "engine/stored_settings.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"

namespace engine {
namespace {
using json = nlohmann::json;
constexpr const char* kFileName = "settings.json";

// Empty until the first access and again after Reload; that is what makes Settings() read the
// file.
std::optional<json> g_settings;

std::string FilePath() {
    return FileLayer::Join(Application::persistentDataPath(), kFileName);
}

json& Settings() {
    if (!g_settings) {
        g_settings = json::object();
        std::string text;
        if (FileLayer::ReadAll(FilePath(), text)) {
            // With exceptions off, malformed text gives a discarded value, which is not an object
            // and so ends in the warning below.
            json parsed = json::parse(text, nullptr, false);
            if (parsed.is_object())
                *g_settings = std::move(parsed);
            else
                EngineLog::Warning("stored settings unreadable, starting empty: " + FilePath());
        }
    }
    return *g_settings;
}

template <class T>
T Get(const std::string& key, const T& fallback, bool (json::*is)() const noexcept) {
    // The type test `is` runs before the conversion, so a value of another type gives the
    // fallback: GetInt on a stored 2.5 returns the default, while GetFloat on a stored 3 returns
    // 3.0.
    const json& s = Settings();
    auto it = s.find(key);
    return it != s.end() && ((*it).*is)() ? it->get<T>() : fallback;
}

}  // namespace

int StoredSettings::GetInt(const std::string& key, int d) {
    return Get<int>(key, d, &json::is_number_integer);
}
float StoredSettings::GetFloat(const std::string& key, float d) {
    return Get<float>(key, d, &json::is_number);
}
std::string StoredSettings::GetString(const std::string& key, const std::string& d) {
    return Get<std::string>(key, d, &json::is_string);
}
void StoredSettings::SetInt(const std::string& key, int value) {
    Settings()[key] = value;
}
void StoredSettings::SetFloat(const std::string& key, float value) {
    Settings()[key] = static_cast<double>(value);
}
void StoredSettings::SetString(const std::string& key, const std::string& value) {
    Settings()[key] = value;
}
bool StoredSettings::HasKey(const std::string& key) {
    return Settings().contains(key);
}
void StoredSettings::DeleteKey(const std::string& key) {
    Settings().erase(key);
}
void StoredSettings::DeleteAll() {
    Settings() = json::object();
}
void StoredSettings::Reload() {
    g_settings.reset();
}

bool StoredSettings::Save() {
    namespace fs = std::filesystem;
    const std::string path = FilePath();
    const std::string temp = path + ".tmp";
    std::error_code ec;
    // A folder that cannot be made shows up below as a failed write.
    fs::create_directories(Application::persistentDataPath(), ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << Settings().dump(1);
        // A stream that failed to open or write stays failed, so this one test covers opening,
        // writing and flushing.
        if (!out.flush()) {
            EngineLog::Error("stored settings not saved: cannot write " + temp);
            return false;
        }
    }
    // The block above has closed the temporary file by now, so its content is complete before it
    // takes the real name.
    fs::rename(temp, path, ec);
    if (ec) {
        EngineLog::Error("stored settings not saved: " + ec.message() + ": " + path);
        return false;
    }
    return true;
}

}  // namespace engine
