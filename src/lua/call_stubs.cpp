/*
 * Builds the Lua stubs that the inline Push in the header hands out. A stub is made in two steps:
 * a factory is compiled once per pair of name-part count and argument count, then called with the
 * actual name parts to return the stub. Both are kept as registry references, so a further name of
 * the same shape needs no compilation.
 */
#include "lua/call_stubs.h"

#include "engine/engine_log.h"

namespace lua::detail {
namespace {

constexpr size_t kCapacity = 1024;  // stubs kept; later names take the uncached path
// Only the address matters: as light userdata it is a value that IsNotFound can tell from other
// results.
const char kNotFound = 0;

std::string ParameterList(const char* prefix, int count) {
    std::string list;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) list += ", ";
        list += prefix + std::to_string(i);
    }
    return list;
}

// Source of the factory of stubs for `parts` name parts and `nargs` arguments.
std::string FactorySource(int parts, int nargs) {
    // For 2 parts and 1 argument the stub is function(a1): it reads k1 from G, returns nf unless
    // that is a table, reads k2 from it, returns nf unless that is a function, and ends with
    // return v(a1).
    const std::string args = ParameterList("a", nargs);
    std::string source = "local rawget, type = rawget, type\nreturn function(G, nf, " +
                         ParameterList("k", parts) + ")\n  return function(" + args + ")\n    local v = G\n";
    for (int i = 1; i <= parts; ++i) {
        if (i > 1) source += "    if type(v) ~= \"table\" then return nf end\n";
        source += "    v = rawget(v, k" + std::to_string(i) + ")\n";
    }
    source += "    if type(v) ~= \"function\" then return nf end\n    return v(" + args + ")\n  end\nend\n";
    return source;
}

}  // namespace

// Twice as many slots as stubs leaves at least half of them empty, so the probe in Push always
// ends. The mask needs a power-of-two size.
CallStubs::CallStubs(lua_State* L)
    : m_L(L),
      m_entries(kCapacity * 2),
      m_mask(kCapacity * 2 - 1),
      m_factories((kMaxParts + 1) * (kMaxArgs + 1), LUA_NOREF) {}

bool CallStubs::Insert(size_t i, uint64_t hash, std::string_view name, int nargs) {
    if (m_used >= kCapacity) return false;
    // Made before the slot is touched, so a failure leaves it free and a later Push tries again.
    const int ref = Make(name, nargs);
    if (ref == LUA_NOREF) return false;
    Entry& entry = m_entries[i];
    entry.hash = hash;
    entry.name.assign(name);
    entry.nargs = nargs;
    entry.ref = ref;
    ++m_used;
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, ref);
    return true;
}

bool CallStubs::IsNotFound(lua_State* L, int index) {
    return lua_touserdata(L, index) == &kNotFound;
}

int CallStubs::Factory(int parts, int nargs) {
    // One row per part count: 2 parts and 3 arguments use index 2 * 17 + 3 = 37.
    int& ref = m_factories[parts * (kMaxArgs + 1) + nargs];
    if (ref != LUA_NOREF) return ref;
    const std::string source = FactorySource(parts, nargs);
    if (luaL_loadbuffer(m_L, source.data(), source.size(), "=call_stub") != 0 ||
        lua_pcall(m_L, 0, 1, 0) != 0) {
        engine::EngineLog::Error(std::string("Lua: cannot build a call stub: ") + lua_tostring(m_L, -1));
        lua_pop(m_L, 1);
        return LUA_NOREF;
    }
    ref = luaL_ref(m_L, LUA_REGISTRYINDEX);
    return ref;
}

int CallStubs::Make(std::string_view name, int nargs) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t dot = name.find('.', start);
        parts.push_back(
            name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() > kMaxParts) return LUA_NOREF;
    const int factory = Factory(static_cast<int>(parts.size()), nargs);
    if (factory == LUA_NOREF) return LUA_NOREF;
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, factory);
    // The push order must match the factory's parameters: G, nf, then k1 onwards.
    lua_pushvalue(m_L, LUA_GLOBALSINDEX);
    lua_pushlightuserdata(m_L, const_cast<char*>(&kNotFound));
    for (std::string_view part : parts) lua_pushlstring(m_L, part.data(), part.size());
    if (lua_pcall(m_L, static_cast<int>(parts.size()) + 2, 1, 0) != 0) {
        lua_pop(m_L, 1);
        return LUA_NOREF;
    }
    return luaL_ref(m_L, LUA_REGISTRYINDEX);
}

}  // namespace lua::detail
