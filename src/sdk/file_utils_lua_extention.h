#pragma once
// FileUtils:LuaGetDataFromFile(path) for the scripts: a file's contents handed over as one Lua byte
// string, nil when the file is missing. This class decides the value; the Lua binding only pushes it.
#include <optional>
#include <string>

#include "sdk/file_utils.h"

namespace Kvo {

class FileUtilsLuaExtention {
  public:
    static std::optional<std::string> LuaGetDataFromFile(FileUtils& fileUtils, const std::string& path);
};

}  // namespace Kvo
