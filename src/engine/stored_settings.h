#pragma once
// Stored settings: floats, ints and strings by key, kept in "settings.json" in the persistent-data folder.
// Save writes a temporary file and renames it over the old one, so a crash never leaves half a file.
// Main thread.
#include <string>

namespace engine {

class StoredSettings {
  public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the settings to disk; false (and a logged error) when the folder cannot be written.
    static bool Save();
    // Forgets what was read, so the next access reads the file again (after the folder changed).
    static void Reload();
};

}  // namespace engine
