#pragma once
// The classes bound in one State and their Lua tables.
//
// Per class, Lua holds:
//   methods        instance methods (chained to the base class's methods)
//   getters        property and field readers, called with the object (chained to the base's)
//   setters        property and field writers, called with the object and the value (chained)
//   statics        static functions (chained), static getters and setters likewise
//   class table    what the scripts see (`LuaFramework.SoundManager`): New (the constructors), then
//                  statics, static properties and methods through its metatable
//   metatable      of the instances: __index looks in methods, then calls a getter; __newindex calls a
//                  setter, and an assignment to a read-only or unknown member is an error
// Reading an unknown member gives nil, or raises an error while strict members are on (a development
// mode). `pairs` on a class table or an instance lists its members (the support chunk makes the global
// `pairs` honour a `__pairs` metamethod, as Lua 5.2 does).
// The registry also keeps what was bound (classes, members, enums) for the API reference (api.h).
// The __index and __newindex functions are Lua closures (kSupport in class_registry.cpp) so LuaJIT can
// compile the member lookup into the caller's trace.
#include <lua.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lua/callable.h"

namespace lua {

enum class MemberKind { Method, Getter, Setter, Static, StaticGetter, StaticSetter, Constructor };

struct ClassInfo {
    std::string name;        // as the scripts write it: "LuaFramework.SoundManager"
    std::string nameSpace;   // "LuaFramework"; empty for a global class
    bool published = false;  // reachable by name (a base class may be bound only as a base)
    const std::type_info* type = nullptr;
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;  // pointer to this class -> pointer to the base
    bool engineObject = false;

    // Registry references of the Lua tables above.
    int metatable = LUA_NOREF;
    int methods = LUA_NOREF;
    int getters = LUA_NOREF;
    int setters = LUA_NOREF;
    int statics = LUA_NOREF;
    int staticGetters = LUA_NOREF;
    int staticSetters = LUA_NOREF;
    int classTable = LUA_NOREF;

    std::map<std::pair<MemberKind, std::string>, detail::OverloadSet> members;
    std::vector<std::unique_ptr<detail::Callable>> retired;  // replaced getters and setters
};

struct EnumInfo {
    std::string name;                      // "Strata.OperationStatus"
    std::string nameSpace;                 // "Strata"
    const std::type_info* type = nullptr;  // nullptr for a table of plain numbers
    std::vector<std::pair<std::string, lua_Number>> values;
};

// Strict members for every registry made from now on (all states of the process): reading an unknown
// member of a bound class or instance raises "Class has no member 'x'". Set before the states are built.
void SetStrictMembers(bool strict);
bool strictMembers();

class ClassRegistry {
  public:
    // Installs the support closures, the object cache and the global IsNull in L.
    explicit ClassRegistry(lua_State* L);
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

    // The class of `type`, creating its (empty, unpublished) tables on first use.
    ClassInfo& GetOrCreate(const std::type_info& type, bool engineObject);
    const ClassInfo* Find(const std::type_info& type) const;

    // Names the class and stores its class table in the namespace table ("" for a global class; dotted
    // namespaces nest).
    void Publish(ClassInfo& info, std::string_view nameSpace, std::string_view name);
    void SetBase(ClassInfo& info, const ClassInfo& base, void* (*toBase)(void*));
    // Adds one overload of a member; getters and setters replace the previous one.
    void Add(ClassInfo& info, MemberKind kind, std::string_view name,
             std::unique_ptr<detail::Callable> callable);
    // A table of numbers in a namespace; `type` is the C++ enum whose values these are, if any.
    void AddEnum(std::string_view nameSpace, std::string_view name, const std::type_info* type,
                 const std::vector<std::pair<std::string, lua_Number>>& values);

    // A function stored in the namespace table; the functions of one name form an overload set.
    void AddFunction(std::string_view nameSpace, std::string_view name,
                     std::unique_ptr<detail::Callable> callable);

    // What was bound, for the API reference: classes in no particular order, enums in binding order,
    // functions by their dotted names.
    std::vector<const ClassInfo*> classes() const;
    const std::vector<EnumInfo>& enums() const { return m_enums; }
    const std::map<std::string, detail::OverloadSet>& functions() const { return m_functions; }
    // The script name of a bound class or enum type; the C++ name for a type that was never bound.
    std::string TypeName(const std::type_info& type) const;

    // Registry reference of the weak table that maps object addresses to their userdata.
    int objectCache() const { return m_objectCache; }
    // Logs once per type that an object of an unbound class was pushed.
    void WarnUnbound(const std::type_info& type);

  private:
    // Pushes the namespace table, creating the missing levels.
    void PushNamespace(std::string_view nameSpace);
    void Republish(ClassInfo& info, MemberKind kind, detail::OverloadSet& set);

    lua_State* m_L;
    bool m_strict = false;  // strict members, as set when this registry was made
    int m_objectCache = LUA_NOREF;
    int m_instanceFactory = LUA_NOREF;  // support closures that build the metamethods
    int m_classFactory = LUA_NOREF;
    int m_options = LUA_NOREF;  // the support chunk's options table (options.strict)
    std::unordered_map<std::type_index, std::unique_ptr<ClassInfo>> m_classes;
    std::unordered_set<std::type_index> m_warned;
    std::vector<EnumInfo> m_enums;
    std::map<std::string, detail::OverloadSet> m_functions;  // by dotted name; nodes stay put for Lua
};

}  // namespace lua
