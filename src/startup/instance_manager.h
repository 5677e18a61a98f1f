#pragma once
// Accessors of the long-lived managers; each is a get-or-add on the manager registry, so it never yields
// nothing while the game-manager object exists.
namespace host {

class LoomManager;
class UrlManager;
class LuaManager;

class InstanceManager {
  public:
    static LoomManager* Loom();
    static UrlManager* Url();
    static LuaManager* Lua();
};

}  // namespace host
