/*
 * Builds the script folders on each call, so they follow the current application paths and the
 * writable bindingLuaFolder.
 */
#include "framework/app_const.h"

#include "engine/application.h"

namespace host {

std::string AppConst::FrameworkRoot() {
    return engine::Application::dataPath() + "/Code/LuaFramework";
}

std::string LuaConst::luaDir() {
    return engine::Application::dataPath() + "/Code/LuaFramework/Lua";
}
std::string LuaConst::bindingLuaDir() {
    // No separator is added, so bindingLuaFolder must begin with a slash.
    return engine::Application::dataPath() + bindingLuaFolder;
}
std::string LuaConst::luaResDir() {
    return engine::Application::persistentDataPath() + "/" + osDir + "/Lua";
}
std::string LuaConst::zbsDir() {
    // Unlike the other folders here, this one ends with a slash.
    return luaResDir() + "/mobdebug/";
}

}  // namespace host
