/*
 * Turns C++ classes, functions and enums into Lua tables, keeping the tables as refs in the Lua
 * registry and the callables on the C++ side. GetOrCreate makes the member tables of a class and
 * has the Lua factories in kSupport build metamethods over them; Publish names the class, SetBase
 * chains its tables to the base's, and Add stores a callable and writes its dispatcher into the
 * matching table. Publish comes before Add, which builds message names from the current class
 * name. Lua reaches the callables through bare pointers, so the registry must stay alive while its
 * state can run code.
 */
#include "lua/class_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/engine_log.h"

namespace lua {
namespace {

// Builds the metamethods of a class. Written in Lua so that LuaJIT compiles a member lookup into the
// trace of the code that uses it; a C __index would cost a C call per method call.
constexpr std::string_view kSupport = R"lua(
local error, getmetatable, next, pcall, rawget, rawset, tostring, type =
  error, getmetatable, next, pcall, rawget, rawset, tostring, type
local options = {strict = false}

local function unknown(meta, key)
  error(meta.__name .. " has no member '" .. tostring(key) .. "'", 3)
end

-- Copies the entries of t and of the tables its __index chain passes through (the base classes'
-- tables) into list, the nearest first; `value` turns a getter into the value it reads.
local function collect(list, t, value)
  while type(t) == "table" do
    for k, v in next, t do
      if list[k] == nil then
        if value then
          local ok, got = pcall(v)
          if ok and got ~= nil then list[k] = got end
        else
          list[k] = v
        end
      end
    end
    local mt = getmetatable(t)
    t = mt and rawget(mt, "__index")
  end
end

local function instance(meta, methods, getters, setters)
  local function index(self, key)
    local m = methods[key]
    if m ~= nil then return m end
    local g = getters[key]
    if g ~= nil then return g(self) end
    if options.strict then unknown(meta, key) end
    return nil
  end
  local function newindex(self, key, value)
    local s = setters[key]
    if s ~= nil then s(self, value) return end
    if getters[key] ~= nil then error(meta.__name .. "." .. tostring(key) .. " is read-only", 2) end
    error(meta.__name .. " has no member '" .. tostring(key) .. "'", 2)
  end
  local function members(self)
    local list = {}
    collect(list, methods)
    local read = {}
    collect(read, getters)
    for k, g in next, read do
      if list[k] == nil then
        local ok, got = pcall(g, self)
        if ok and got ~= nil then list[k] = got end
      end
    end
    return next, list, nil
  end
  return index, newindex, members
end

local function class(meta, statics, methods, staticGetters, staticSetters)
  local function index(_, key)
    local f = statics[key]
    if f ~= nil then return f end
    local g = staticGetters[key]
    if g ~= nil then return g() end
    local m = methods[key]
    if m == nil and options.strict then unknown(meta, key) end
    return m
  end
  local function newindex(t, key, value)
    local s = staticSetters[key]
    if s ~= nil then s(value) return end
    if staticGetters[key] ~= nil then error(meta.__name .. "." .. tostring(key) .. " is read-only", 2) end
    rawset(t, key, value)
  end
  local function members(t)
    local list = {}
    for k, v in next, t do list[k] = v end
    collect(list, statics)
    collect(list, staticGetters, true)
    collect(list, methods)
    return next, list, nil
  end
  return index, newindex, members
end

-- pairs(v) asks v's metatable for __pairs first, so bound classes and objects list their members.
local rawpairs = pairs
pairs = function(t)
  local mt = getmetatable(t)
  local p = type(mt) == "table" and rawget(mt, "__pairs")
  if p then return p(t) end
  return rawpairs(t)
end

return instance, class, options
)lua";

// __cxa_demangle returns a malloc'ed buffer, so the text is copied before it is freed. When
// demangling fails the raw name is used, and free accepts the null pointer.
std::string Demangle(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

// luaL_ref pops the table and keeps it alive through the registry, so the stack ends as it began.
int NewTableRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// t.__index = value, for the table on top.
void SetIndexMeta(lua_State* L, int tableRef, int baseRef) {
    // Both arguments are registry refs. A key missing from the first table is then looked up in
    // the second, and further up if that one is chained too. Each call installs a new metatable,
    // replacing an earlier link.
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, baseRef);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

// Calls the support factory with the listed registry refs and sets the metamethods it makes (__index,
// __newindex, __pairs) in the table on top.
bool SetMetamethods(lua_State* L, int factory, std::initializer_list<int> refs) {
    // The refs become the factory's arguments in the order listed, so each caller's list must
    // follow the parameter order of `instance` or `class` in kSupport.
    lua_rawgeti(L, LUA_REGISTRYINDEX, factory);
    for (int ref : refs) lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // If the support chunk failed to load, the factory is nil and this call fails as well. The
    // table then stays on top without the three metamethods, and binding goes on.
    if (lua_pcall(L, static_cast<int>(refs.size()), 3, 0) != 0) {
        engine::EngineLog::Error(std::string("Lua: cannot build class metamethods: ") + lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    // The results lie above the table as index, newindex, members, with members on top. Each
    // lua_setfield pops one, so the table's index moves from -4 to -3 to -2.
    lua_setfield(L, -4, "__pairs");
    lua_setfield(L, -3, "__newindex");
    lua_setfield(L, -2, "__index");
    return true;
}

bool g_strictMembers = false;

// The lua_CFunction that calls the set: the callable's own one when it has no overloads.
void PushDispatcher(lua_State* L, detail::OverloadSet& set) {
    // The choice depends on the count at this moment. Binding Play once publishes a function tied
    // to that callable; a second Play makes the size 2 and publishes one that takes the whole set.
    // A function that Lua fetched before then still calls the first overload alone.
    if (set.overloads.size() == 1) {
        detail::Callable* callable = set.overloads.front().get();
        if (lua_CFunction direct = detail::AcquireDirect(callable)) {
            lua_pushcfunction(L, direct);
        } else {
            lua_pushlightuserdata(L, callable);
            lua_pushcclosure(L, detail::CallSingle, 1);
        }
    } else {
        // Lua keeps the address of the set itself, so later overloads are seen without a new
        // closure, but the set must not move or be destroyed while the function can be called.
        lua_pushlightuserdata(L, &set);
        lua_pushcclosure(L, detail::CallOverloads, 1);
    }
}

// __index of an enum table under strict members (upvalue 1: the enum's name). No C++ object lives in this
// frame, so raising the error here skips no destructor.
int UnknownEnumMember(lua_State* L) {
    // lua_tostring gives null for a table or boolean key, so a key that is not a string is
    // reported by its type: Channel[5] says it has no member 'number'.
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2);
    return luaL_error(L, "%s has no member '%s'", lua_tostring(L, lua_upvalueindex(1)), key);
}

}  // namespace

// Sets the default that a ClassRegistry copies when it is constructed. Registries that already
// exist keep their own setting.
void SetStrictMembers(bool strict) {
    g_strictMembers = strict;
}

// Returns the process-wide default, which can differ from the mode of a registry built before the
// last change.
bool strictMembers() {
    return g_strictMembers;
}

ClassRegistry::ClassRegistry(lua_State* L) : m_L(L), m_strict(g_strictMembers) {
    // Running the chunk also replaces the global `pairs` of this state. The "=" makes Lua show the
    // chunk name in messages as it is written.
    if (luaL_loadbuffer(L, kSupport.data(), kSupport.size(), "=class_support") != 0 ||
        lua_pcall(L, 0, 3, 0) != 0) {
        // A failed load or run leaves just the message. Two nils and an empty table take the place
        // of the three results, so that the code below finds the same stack layout either way.
        engine::EngineLog::Error(std::string("Lua: cannot load the class support: ") + lua_tostring(L, -1));
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_pushnil(L);
        lua_newtable(L);
    }
    // The closures of every class share this options table and read `strict` when a lookup misses,
    // so the flag can be set after the chunk has run.
    lua_pushboolean(L, m_strict);
    lua_setfield(L, -2, "strict");
    // The chunk returned instance, class, options, and luaL_ref takes the top value, so the refs
    // are taken in reverse.
    m_options = luaL_ref(L, LUA_REGISTRYINDEX);
    m_classFactory = luaL_ref(L, LUA_REGISTRYINDEX);
    m_instanceFactory = luaL_ref(L, LUA_REGISTRYINDEX);

    // The cache has weak values: an entry does not keep its value alive, so a cached object can
    // still be collected.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    m_objectCache = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_pushcfunction(L, detail::IsNull);
    lua_setfield(L, LUA_GLOBALSINDEX, "IsNull");
}

ClassInfo& ClassRegistry::GetOrCreate(const std::type_info& type, bool engineObject) {
    // The slot holds a pointer, so the ClassInfo keeps its address as the map grows; callables and
    // derived classes point to it. For a known type the existing entry is returned and
    // engineObject is ignored.
    std::unique_ptr<ClassInfo>& slot = m_classes[std::type_index(type)];
    if (slot) return *slot;
    slot = std::make_unique<ClassInfo>();
    ClassInfo& info = *slot;
    lua_State* L = m_L;
    // A provisional name until Publish. A class that is only named as a base keeps it.
    info.name = Demangle(type.name());
    info.type = &type;
    info.engineObject = engineObject;
    info.methods = NewTableRef(L);
    info.getters = NewTableRef(L);
    info.setters = NewTableRef(L);
    info.statics = NewTableRef(L);
    info.staticGetters = NewTableRef(L);
    info.staticSetters = NewTableRef(L);

    lua_newtable(L);
    lua_pushlstring(L, info.name.data(), info.name.size());
    lua_setfield(L, -2, "__name");
    lua_pushcfunction(L, detail::CollectBox);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, detail::BoxToString);
    lua_setfield(L, -2, "__tostring");
    info.metatable = luaL_ref(L, LUA_REGISTRYINDEX);

    // luaL_ref popped the metatable, so it is fetched again. The closures receive it as `meta` and
    // read __name when they raise an error, which lets Publish change the name later.
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.metatable);
    SetMetamethods(L, m_instanceFactory, {info.metatable, info.methods, info.getters, info.setters});
    lua_pop(L, 1);

    // Members are not copied into the class table: its __index finds them in the statics, static
    // getters and methods, in that order. Constructors and values that scripts assign under new
    // names are stored in it directly.
    lua_newtable(L);  // the class table
    lua_newtable(L);  // its metatable
    SetMetamethods(L, m_classFactory,
                   {info.metatable, info.statics, info.methods, info.staticGetters, info.staticSetters});
    lua_setmetatable(L, -2);
    info.classTable = luaL_ref(L, LUA_REGISTRYINDEX);
    return info;
}

// Never creates an entry. The result is null for a type not seen so far, but a class known only as
// a base is found.
const ClassInfo* ClassRegistry::Find(const std::type_info& type) const {
    auto it = m_classes.find(std::type_index(type));
    return it == m_classes.end() ? nullptr : it->second.get();
}

// Leaves one value on the stack, the innermost table, which the caller pops; an empty namespace
// gives the globals table. "A.B" takes part "A" and leaves "B", then takes "B" and leaves an empty
// view, which ends the loop.
void ClassRegistry::PushNamespace(std::string_view nameSpace) {
    lua_State* L = m_L;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    while (!nameSpace.empty()) {
        const size_t dot = nameSpace.find('.');
        const std::string_view part = nameSpace.substr(0, dot);
        nameSpace = dot == std::string_view::npos ? std::string_view() : nameSpace.substr(dot + 1);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        // Any value here that is not a table, nil included, is replaced by a new table. An
        // existing table is reused, so several classes can share a namespace.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            // The stack is parent, table, name, table copy, which puts the parent at -4. The raw
            // store bypasses any metamethods on the parent.
            lua_rawset(L, -4);
        }
        // Drops the parent, so the depth stays the same from one part to the next.
        lua_remove(L, -2);
    }
}

void ClassRegistry::Publish(ClassInfo& info, std::string_view nameSpace, std::string_view name) {
    lua_State* L = m_L;
    info.name = nameSpace.empty() ? std::string(name) : std::string(nameSpace) + "." + std::string(name);
    info.nameSpace = std::string(nameSpace);
    info.published = true;
    // The Lua side has its own copy of the name in the metatable, and it must be updated along
    // with info.name for error messages to agree.
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.metatable);
    lua_pushlstring(L, info.name.data(), info.name.size());
    lua_setfield(L, -2, "__name");
    lua_pop(L, 1);
    PushNamespace(nameSpace);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.classTable);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The tables are linked, not copied, so members added to the base later are visible too, and
// SetBase may come before or after Add. toBase does the pointer conversion from derived to base,
// which may change the address.
void ClassRegistry::SetBase(ClassInfo& info, const ClassInfo& base, void* (*toBase)(void*)) {
    info.base = &base;
    info.toBase = toBase;
    // Instance lookup follows the whole methods chain before it tries the getters, so an inherited
    // method hides a getter of the same name in the derived class.
    SetIndexMeta(m_L, info.methods, base.methods);
    SetIndexMeta(m_L, info.getters, base.getters);
    SetIndexMeta(m_L, info.setters, base.setters);
    SetIndexMeta(m_L, info.statics, base.statics);
    SetIndexMeta(m_L, info.staticGetters, base.staticGetters);
    SetIndexMeta(m_L, info.staticSetters, base.staticSetters);
}

void ClassRegistry::Add(ClassInfo& info, MemberKind kind, std::string_view name,
                        std::unique_ptr<detail::Callable> callable) {
    // The kind is part of the key, so a getter and a setter named "volume" are separate sets and
    // do not count as overloads of each other.
    detail::OverloadSet& set = info.members[{kind, std::string(name)}];
    set.key = kind == MemberKind::Constructor ? "New" : std::string(name);
    set.name = info.name + "." + set.key;
    callable->name = set.name;
    callable->getter = kind == MemberKind::Getter;
    // ToSelf compares the class of an object with this pointer to take its short path; objects of
    // derived classes go through ToObject.
    callable->owner = &info;
    const bool single = kind == MemberKind::Getter || kind == MemberKind::Setter ||
                        kind == MemberKind::StaticGetter || kind == MemberKind::StaticSetter;
    // A replaced getter or setter stays alive: Lua may still hold its function until the state closes.
    if (single) {
        for (auto& replaced : set.overloads) info.retired.push_back(std::move(replaced));
        set.overloads.clear();
    }
    // The vector may reallocate, but the callables are held by pointer and stay in place for the
    // Lua functions that refer to them.
    set.overloads.push_back(std::move(callable));
    Republish(info, kind, set);
}

void ClassRegistry::Republish(ClassInfo& info, MemberKind kind, detail::OverloadSet& set) {
    lua_State* L = m_L;
    int table = info.classTable;
    switch (kind) {
        case MemberKind::Method:
            table = info.methods;
            break;
        case MemberKind::Getter:
            table = info.getters;
            break;
        case MemberKind::Setter:
            table = info.setters;
            break;
        case MemberKind::Static:
            table = info.statics;
            break;
        case MemberKind::StaticGetter:
            table = info.staticGetters;
            break;
        case MemberKind::StaticSetter:
            table = info.staticSetters;
            break;
        case MemberKind::Constructor:
            // The statics chain does not reach New in the class table, so a derived class does not
            // inherit its base's constructor.
            table = info.classTable;
            break;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, table);
    lua_pushlstring(L, set.key.data(), set.key.size());
    PushDispatcher(L, set);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void ClassRegistry::AddFunction(std::string_view nameSpace, std::string_view name,
                                std::unique_ptr<detail::Callable> callable) {
    const std::string fullName =
        nameSpace.empty() ? std::string(name) : std::string(nameSpace) + "." + std::string(name);
    // Sets are keyed by the full name, so "A" with "f" gives "A.f", and adding it again extends
    // the same set. Nothing is replaced here, unlike accessors in Add.
    detail::OverloadSet& set = m_functions[fullName];
    set.key = std::string(name);
    set.name = fullName;
    callable->name = fullName;
    set.overloads.push_back(std::move(callable));
    lua_State* L = m_L;
    PushNamespace(nameSpace);
    lua_pushlstring(L, set.key.data(), set.key.size());
    PushDispatcher(L, set);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void ClassRegistry::AddEnum(std::string_view nameSpace, std::string_view name, const std::type_info* type,
                            const std::vector<std::pair<std::string, lua_Number>>& values) {
    const std::string fullName =
        nameSpace.empty() ? std::string(name) : std::string(nameSpace) + "." + std::string(name);
    EnumInfo info{fullName, std::string(nameSpace), type, values};
    auto same =
        std::find_if(m_enums.begin(), m_enums.end(), [&](const EnumInfo& e) { return e.name == info.name; });
    // Adding an enum under a used name replaces its description, and the global gets a new table.
    // A script that saved the old table keeps the old values.
    if (same != m_enums.end())
        *same = std::move(info);
    else
        m_enums.push_back(std::move(info));
    lua_State* L = m_L;
    PushNamespace(nameSpace);
    lua_pushlstring(L, name.data(), name.size());
    lua_createtable(L, 0, static_cast<int>(values.size()));
    for (const auto& [key, number] : values) {
        lua_pushlstring(L, key.data(), key.size());
        lua_pushnumber(L, number);
        lua_rawset(L, -3);
    }
    // Without strict members the table has no metatable and an unknown enumerator reads as nil.
    // The mode is fixed when the table is made.
    if (m_strict) {
        lua_newtable(L);
        lua_pushlstring(L, fullName.data(), fullName.size());
        lua_pushcclosure(L, UnknownEnumMember, 1);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
    }
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Includes classes created only as bases. The registry keeps ownership, and the list is not in
// binding order.
std::vector<const ClassInfo*> ClassRegistry::classes() const {
    std::vector<const ClassInfo*> list;
    for (const auto& [type, info] : m_classes) list.push_back(info.get());
    return list;
}

std::string ClassRegistry::TypeName(const std::type_info& type) const {
    if (const ClassInfo* info = Find(type)) return info->name;
    // Enums made from plain numbers have a null type and cannot be found this way. A type that is
    // neither class nor enum falls through to its demangled name.
    for (const EnumInfo& e : m_enums)
        if (e.type && *e.type == type) return e.name;
    return Demangle(type.name());
}

void ClassRegistry::WarnUnbound(const std::type_info& type) {
    // insert reports true for the first sight of a type only, so repeated pushes of one unbound
    // class log a single message per registry.
    if (m_warned.insert(std::type_index(type)).second)
        engine::EngineLog::Error("Lua: no binding for class " + Demangle(type.name()) + "; it reads as nil");
}

}  // namespace lua
