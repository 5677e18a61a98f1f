#pragma once
// Calls by dotted global name, made cheap: for each name and argument count the state compiles a small
// Lua stub once, `function(a1, ..., aN) <look the name up with rawget> return f(a1, ..., aN) end`, and
// keeps it. The lookup still happens at every call (a script that replaces the function is seen at once),
// but as JIT-compiled Lua instead of interned strings pushed through the C API. A missing name makes the
// stub return a sentinel: no call, no error.
#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace lua::detail {

class CallStubs {
  public:
    explicit CallStubs(lua_State* L);

    // Pushes the stub of `name` for `nargs` arguments; false (nothing pushed) when the name has too many
    // parts, the call too many arguments, or the cache is full.
    bool Push(std::string_view name, int nargs) {
        if (name.empty() || nargs > kMaxArgs) return false;
        const uint64_t hash = Hash(name, nargs);
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Entry& entry = m_entries[i];
            if (entry.ref == LUA_NOREF) return Insert(i, hash, name, nargs);
            if (entry.hash == hash && entry.nargs == nargs && SameName(entry.name, name)) {
                lua_rawgeti(m_L, LUA_REGISTRYINDEX, entry.ref);
                return true;
            }
        }
    }
    // The stub's result when the name does not lead to a function.
    static bool IsNotFound(lua_State* L, int index);

    static constexpr int kMaxParts = 8;
    static constexpr int kMaxArgs = 16;

  private:
    struct Entry {
        uint64_t hash = 0;
        std::string name;
        int nargs = -1;
        int ref = LUA_NOREF;
    };

    // The first and the last 8 bytes of a name as words (a shorter name fills `head` alone); fixed-size
    // loads, since this runs on every call.
    static void Ends(std::string_view name, uint64_t& head, uint64_t& tail) {
        if (name.size() >= 8) {
            std::memcpy(&head, name.data(), 8);
            std::memcpy(&tail, name.data() + name.size() - 8, 8);
            return;
        }
        head = tail = 0;
        for (size_t i = 0; i < name.size(); ++i)
            head |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    }
    // Length, both ends and the argument count: O(1), and enough to spread the host's names.
    static uint64_t Hash(std::string_view name, int nargs) {
        uint64_t head, tail;
        Ends(name, head, tail);
        const uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^
                           (name.size() << 8) ^ static_cast<uint64_t>(nargs);
        return h ^ (h >> 29);
    }
    static bool SameName(const std::string& stored, std::string_view name) {
        if (stored.size() != name.size()) return false;
        if (name.size() > 16) return std::memcmp(stored.data(), name.data(), name.size()) == 0;
        uint64_t a1, a2, b1, b2;
        Ends(stored, a1, a2);
        Ends(name, b1, b2);
        return a1 == b1 && a2 == b2;
    }

    // Makes the stub for a new name in the free slot `i`.
    bool Insert(size_t i, uint64_t hash, std::string_view name, int nargs);
    int Make(std::string_view name, int nargs);
    int Factory(int parts, int nargs);

    lua_State* m_L;
    std::vector<Entry> m_entries;  // open addressing, power-of-two size
    size_t m_mask = 0;
    size_t m_used = 0;
    std::vector<int> m_factories;  // registry refs, by name parts and argument count
};

}  // namespace lua::detail
