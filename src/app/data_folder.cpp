/*
 * Derives the default data location from the environment, and creates both data folders before any
 * application path is changed.
 */
#include "app/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/application.h"

namespace app {

std::string DefaultDataDir(const std::string& product) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_DATA_HOME counts as unset. With HOME unset as well, the product "demo" gives
    // ./.local/share/gamehost/demo.
    const std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.local/share";
    return base + "/gamehost/" + product;
}

bool UseDataFolder(const std::string& data, std::string& error) {
    for (const char* folder : {"/files", "/cache"}) {
        std::error_code ec;
        // Folders that already exist are no error, so later runs reuse them.
        std::filesystem::create_directories(data + folder, ec);
        if (ec) {
            error = "cannot create the data folder " + data + folder + ": " + ec.message();
            return false;
        }
    }
    engine::Application::SetPersistentDataPath(data + "/files");
    engine::Application::SetTemporaryCachePath(data + "/cache");
    return true;
}

}  // namespace app
