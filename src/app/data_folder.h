#pragma once
// The data folder a run or a script uses: DATA/files (the persistent data path) and DATA/cache (the
// temporary cache path).
#include <string>

namespace app {

// $XDG_DATA_HOME/gamehost/PRODUCT, by default ~/.local/share/gamehost/PRODUCT.
std::string DefaultDataDir(const std::string& product);
// Makes DATA/files and DATA/cache and points the application's paths at them; false with `error`.
bool UseDataFolder(const std::string& data, std::string& error);

}  // namespace app
