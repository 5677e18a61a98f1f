/*
 * One forward to FileUtils::GetDataFromFile, whose optional comes back unchanged, so an empty
 * optional reaches the binding as such.
 */
#include "sdk/file_utils_lua_extention.h"

namespace Kvo {

std::optional<std::string> FileUtilsLuaExtention::LuaGetDataFromFile(FileUtils& fileUtils,
                                                                     const std::string& path) {
    return fileUtils.GetDataFromFile(path);
}

}  // namespace Kvo
