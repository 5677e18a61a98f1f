/*
 * Writes a Markdown page from what the class registry of a Lua state has recorded.
 * ApiReferenceMarkdown first groups classes, enums and functions by namespace and collects their
 * dotted names, then writes a section per namespace through the Write helpers, which turn
 * callables into signature text. Last it walks the live global table and lists what neither those
 * names nor a fresh Lua state account for. That last step needs the complete name sets, so it
 * cannot move ahead of the grouping.
 */
#include "lua/api_reference.h"

#include <lua.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lua/callable.h"
#include "lua/class_registry.h"
#include "lua/state.h"

namespace lua {
namespace {

constexpr const char* kHeader =
    "# Lua API reference\n"
    "\n"
    "What the game's scripts can call in the host: generated from the bindings by\n"
    "`gamehost api --markdown > docs/lua-api.md` (a test fails when this file is out of date).\n"
    "\n"
    "Notation: `T?` accepts or returns nil; `...` is a function that reads its arguments itself;\n"
    "`obj:Method(...)` is called on an instance, `Class.Function(...)` on the class table. Numbers are\n"
    "`integer` where the host wants a whole number. Engine objects read as nil once destroyed\n"
    "(`IsNull(obj)`). Inherited members are listed at the base class. A name with `::` is a C++ class\n"
    "without a Lua table of its own: a base class, or a class that is not bound (its values read as nil).\n";

// A C++ type is named by the registry, anything else by its ready-made Lua text; an optional
// "integer" becomes "integer?".
std::string TypeText(const ClassRegistry& registry, const TypeDescription& type) {
    std::string text = type.type ? registry.TypeName(*type.type) : std::string(type.lua);
    if (type.optional) text += "?";
    return text;
}

struct Signature {
    SignatureDescription d;
    bool hasObject = false;
};

// A callable without a describe function keeps the default description, but still reports whether
// it takes an object.
Signature Describe(const detail::Callable& callable) {
    Signature s;
    if (callable.describe) callable.describe(s.d);
    s.hasObject = callable.method;
    return s;
}

std::string Parameters(const ClassRegistry& registry, const Signature& s) {
    std::string text;
    // The first described parameter of a method is the object itself, which the "obj:" prefix
    // already shows. A method described with an object and a string therefore lists just the
    // string.
    const size_t first = s.hasObject && !s.d.parameters.empty() ? 1 : 0;
    for (size_t i = first; i < s.d.parameters.size(); ++i) {
        if (!text.empty()) text += ", ";
        text += TypeText(registry, s.d.parameters[i]);
    }
    // The separator depends on what came before: no parameters give "...", one string gives
    // "string, ...".
    if (s.d.variadic) text += text.empty() ? "..." : ", ...";
    return text;
}

std::string Results(const ClassRegistry& registry, const Signature& s) {
    // A variadic function pushes its own results, so their types are unknown here and any
    // described ones are ignored.
    if (s.d.variadic) return " -> ...";
    if (s.d.results.empty()) return "";
    std::string text;
    for (const TypeDescription& r : s.d.results) {
        // The arrow goes before the first result only: an integer and a string give " -> integer,
        // string".
        text += text.empty() ? " -> " : ", ";
        text += TypeText(registry, r);
    }
    return text;
}

// The value type of a property from its getter (its result) or setter (its last parameter).
std::string PropertyType(const ClassRegistry& registry, const detail::OverloadSet* getter,
                         const detail::OverloadSet* setter) {
    // The first overload decides. A variadic getter settles on "any" without asking the setter; a
    // getter described without results falls through to it.
    if (getter && !getter->overloads.empty()) {
        const Signature s = Describe(*getter->overloads.front());
        if (s.d.variadic) return "any";
        if (!s.d.results.empty()) return TypeText(registry, s.d.results.front());
    }
    if (setter && !setter->overloads.empty()) {
        const Signature s = Describe(*setter->overloads.front());
        // Taking the last parameter works for both kinds of setter: an instance setter has the
        // object in front of the value, a static one has the value alone.
        if (!s.d.variadic && !s.d.parameters.empty()) return TypeText(registry, s.d.parameters.back());
    }
    return "any";
}

// Keeps what follows the last dot, so "A.B.C" gives "C" and a name without dots is returned whole.
std::string ShortName(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

const detail::OverloadSet* FindMember(const ClassInfo& info, MemberKind kind, const std::string& name) {
    auto it = info.members.find({kind, name});
    return it == info.members.end() ? nullptr : &it->second;
}

void WriteFunctions(std::ostream& out, const ClassRegistry& registry, const ClassInfo& info, MemberKind kind,
                    const char* title, const std::string& prefix) {
    // The title waits for the first match, so a class with no members of this kind gets no empty
    // section.
    bool any = false;
    for (const auto& [key, set] : info.members) {
        if (key.first != kind) continue;
        if (!any) out << "\n" << title << ":\n\n";
        any = true;
        // Overloads share one member key but each gets its own line, in the order they are stored.
        for (const auto& overload : set.overloads) {
            const Signature s = Describe(*overload);
            out << "- `" << prefix << set.key << "(" << Parameters(registry, s) << ")" << Results(registry, s)
                << "`\n";
        }
    }
}

void WriteProperties(std::ostream& out, const ClassRegistry& registry, const ClassInfo& info, MemberKind get,
                     MemberKind set, const char* title, const std::string& prefix) {
    // Getters and setters are separate members under the same name. Collecting the names in a set
    // gives a property with both a single line.
    std::set<std::string> names;
    for (const auto& [key, members] : info.members)
        if (key.first == get || key.first == set) names.insert(key.second);
    if (names.empty()) return;
    out << "\n" << title << ":\n\n";
    for (const std::string& name : names) {
        const detail::OverloadSet* getter = FindMember(info, get, name);
        const detail::OverloadSet* setter = FindMember(info, set, name);
        out << "- `" << prefix << name << ": " << PropertyType(registry, getter, setter) << "`";
        // Each name came from a getter or a setter, so at most one of these two notes can apply.
        if (!setter) out << " (read-only)";
        if (!getter) out << " (write-only)";
        out << "\n";
    }
}

void WriteFunction(std::ostream& out, const ClassRegistry& registry, const detail::OverloadSet& set) {
    for (const auto& overload : set.overloads) {
        const Signature s = Describe(*overload);
        out << "- `" << set.name << "(" << Parameters(registry, s) << ")" << Results(registry, s) << "`\n";
    }
}

void WriteClass(std::ostream& out, const ClassRegistry& registry, const ClassInfo& info) {
    out << "\n### `" << info.name << "`\n";
    if (!info.published) out << "\nNot a global table: objects of this class reach the scripts as values.\n";
    if (info.base) out << "\nExtends `" << info.base->name << "`.\n";
    // Members are shown under the short name: a static function f of class "A.B" is listed as
    // "B.f", while the heading carries the full name.
    const std::string cls = ShortName(info.name);
    WriteFunctions(out, registry, info, MemberKind::Constructor, "Constructors", cls + ".");
    WriteFunctions(out, registry, info, MemberKind::Static, "Static functions", cls + ".");
    WriteProperties(out, registry, info, MemberKind::StaticGetter, MemberKind::StaticSetter,
                    "Static properties", cls + ".");
    WriteFunctions(out, registry, info, MemberKind::Method, "Methods", "obj:");
    WriteProperties(out, registry, info, MemberKind::Getter, MemberKind::Setter, "Properties", "obj.");
}

std::string NumberText(lua_Number n) {
    std::ostringstream text;
    // 17 significant digits are enough to tell any two doubles apart. Whole values stay short,
    // since the default format drops trailing zeros: 3 prints as "3", though 0.1 prints as
    // "0.10000000000000001".
    text.precision(17);
    text << n;
    return text.str();
}

void WriteEnum(std::ostream& out, const EnumInfo& e) {
    out << "\n### `" << e.name << "` (enum)\n\n| Name | Value |\n|---|---|\n";
    // Sorts a copy, as the registry's enum is const here. The stable sort keeps names that share a
    // value in their recorded order, so the page does not change between runs.
    std::vector<std::pair<std::string, lua_Number>> values = e.values;
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [name, value] : values) out << "| `" << name << "` | " << NumberText(value) << " |\n";
}

// ----------------------------------------------------------------------------- other host globals

using KeySet = std::set<std::string>;

// Turns an index relative to the top into a fixed one: with 5 values on the stack, -1 becomes 5 +
// -1 + 1 = 5. Positive indices and pseudo-indices such as LUA_GLOBALSINDEX do not move with the
// stack and pass unchanged.
int AbsoluteIndex(lua_State* L, int index) {
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// String keys of the table at `index`.
KeySet Keys(lua_State* L, int index) {
    KeySet keys;
    // Must come before the first push, which would make a relative index point at another value.
    index = AbsoluteIndex(L, index);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // The type is checked first because lua_tostring converts a number key in place, and that
        // would confuse the next lua_next.
        if (lua_type(L, -2) == LUA_TSTRING) keys.insert(lua_tostring(L, -2));
        // Drops the value and leaves the key, from which lua_next continues; at the end lua_next
        // removes the key too, so the stack is balanced.
        lua_pop(L, 1);
    }
    return keys;
}

// The globals of plain LuaJIT with its libraries: each global and, for tables, their keys.
std::map<std::string, KeySet> Baseline() {
    std::map<std::string, KeySet> baseline;
    lua_State* L = luaL_newstate();
    if (!L) return baseline;
    luaL_openlibs(L);
    // The names are copied out before the loop, so no table traversal is under way while values
    // are pushed and popped.
    for (const std::string& name : Keys(L, LUA_GLOBALSINDEX)) {
        lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
        // A global that is not a table gets an empty set; its presence in the map still marks it
        // as part of plain LuaJIT.
        baseline[name] = lua_istable(L, -1) ? Keys(L, -1) : KeySet{};
        lua_pop(L, 1);
    }
    lua_close(L);
    return baseline;
}

// Lines "`name`: type" for the keys of the table at `index` that are not in `known`.
void ListTable(lua_State* L, int index, const std::string& prefix, const KeySet& known,
               std::vector<std::string>& lines) {
    // Fixed before the loop, because each lua_getfield below pushes a value above the table.
    index = AbsoluteIndex(L, index);
    for (const std::string& key : Keys(L, index)) {
        if (known.count(key)) continue;
        lua_getfield(L, index, key.c_str());
        lines.push_back("- `" + prefix + key + "`: " + luaL_typename(L, -1));
        lua_pop(L, 1);
    }
}

void WriteOtherGlobals(std::ostream& out, lua_State* L, const std::set<std::string>& recorded,
                       const std::set<std::string>& modules) {
    const std::map<std::string, KeySet> baseline = Baseline();
    std::vector<std::string> lines;
    for (const std::string& name : Keys(L, LUA_GLOBALSINDEX)) {
        const bool module = modules.count(name) > 0;
        // A recorded class, enum or function already has its place on the page. Module tables are
        // recorded too, but go on, since the host may have put unrecorded members into them.
        if (!module && recorded.count(name)) continue;
        lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
        auto base = baseline.find(name);
        // Three cases follow. A library or module table is searched for additions, a global
        // unknown to plain LuaJIT is listed itself, and a standard global that is not a table,
        // such as print, gives no line.
        if (lua_istable(L, -1) && (base != baseline.end() || module)) {
            // A library or module table: the members the host added that the binder did not record.
            KeySet known = base != baseline.end() ? base->second : KeySet{};
            // The recorded name "A.B" makes "B" a known key of table A. For "A.B.C" the remainder
            // "B.C" matches no plain key, but the enclosing namespace "A.B" is recorded separately
            // and covers B.
            for (const std::string& full : recorded)
                if (full.starts_with(name + ".")) known.insert(full.substr(name.size() + 1));
            // _G is the global table itself, whose keys the outer loop already visits; without
            // this the host's globals would be listed a second time as "_G.name".
            if (name == "_G") known = Keys(L, LUA_GLOBALSINDEX);
            ListTable(L, -1, name + ".", known, lines);
        } else if (base == baseline.end()) {
            lines.push_back("- `" + name + "`: " + luaL_typename(L, -1));
            // Goes one level down only: a table nested inside this one appears as a line with the
            // type "table".
            if (lua_istable(L, -1)) ListTable(L, -1, name + ".", {}, lines);
        }
        lua_pop(L, 1);
    }
    if (lines.empty()) return;
    out << "\n## Other host globals\n\n"
           "Set by the host without the class binder (so without argument types), beside LuaJIT's own\n"
           "libraries.\n\n";
    for (const std::string& line : lines) out << line << "\n";
}

}  // namespace

std::string ApiReferenceMarkdown(State& state) {
    std::ostringstream out;
    out << kHeader;
    // A closed state gives the header alone, before its registry or Lua stack is used.
    if (!state.isOpen()) return out.str();
    const ClassRegistry& registry = state.classes();

    // Group classes and enums by module (their namespace; "" for globals).
    std::map<std::string, std::vector<const ClassInfo*>> classes;
    std::map<std::string, std::vector<const EnumInfo*>> enums;
    std::set<std::string> recorded;  // dotted names the binder made
    std::set<std::string> modules;   // top-level namespace tables
    for (const ClassInfo* info : registry.classes()) {
        // An unpublished class without members would add only an empty heading.
        if (!info->published && info->members.empty()) continue;
        // An unpublished class has no table in a namespace, so it is grouped with the globals. It
        // is not recorded either, so a real global of the same name can still be listed at the
        // end.
        classes[info->published ? info->nameSpace : std::string()].push_back(info);
        if (info->published) recorded.insert(info->name);
    }
    for (const EnumInfo& e : registry.enums()) {
        enums[e.nameSpace].push_back(&e);
        recorded.insert(e.name);
    }
    std::map<std::string, std::vector<const detail::OverloadSet*>> functions;  // sorted by the map
    for (const auto& [name, set] : registry.functions()) {
        // Splits at the last dot: "A.B.f" belongs to module "A.B", and "f" to the unnamed group.
        const size_t dot = name.rfind('.');
        functions[dot == std::string::npos ? std::string() : name.substr(0, dot)].push_back(&set);
        recorded.insert(name);
    }
    std::set<std::string> names;
    for (const auto& [ns, list] : classes) names.insert(ns);
    for (const auto& [ns, list] : enums) names.insert(ns);
    for (const auto& [ns, list] : functions) names.insert(ns);
    // The top-level table goes into modules, and the namespace with its outer ones into recorded.
    // For "A.B.C" that is module "A" and the names "A.B.C", "A" and "A.B", so intermediate tables
    // are not reported as unbound globals.
    for (const std::string& ns : names) {
        if (ns.empty()) continue;
        modules.insert(ns.substr(0, ns.find('.')));
        recorded.insert(ns);
        for (size_t dot = ns.find('.'); dot != std::string::npos; dot = ns.find('.', dot + 1))
            recorded.insert(ns.substr(0, dot));
    }

    out << "\n## Modules\n\n";
    for (const std::string& ns : names)
        out << "- " << (ns.empty() ? "Global functions, classes and enums (no module)" : "`" + ns + "`")
            << "\n";
    for (const std::string& ns : names) {
        out << "\n## " << (ns.empty() ? "Global functions, classes and enums" : "Module `" + ns + "`")
            << "\n";
        // Indexing adds an empty list for a namespace without functions. That is harmless, as the
        // loop runs over names, which was completed earlier.
        if (!functions[ns].empty()) {
            out << "\nFunctions:\n\n";
            for (const detail::OverloadSet* set : functions[ns]) WriteFunction(out, registry, *set);
        }
        // Sorting a copy by name keeps the page independent of the order in which classes were
        // registered.
        std::vector<const ClassInfo*> list = classes[ns];
        std::sort(list.begin(), list.end(),
                  [](const ClassInfo* a, const ClassInfo* b) { return a->name < b->name; });
        for (const ClassInfo* info : list) WriteClass(out, registry, *info);
        std::vector<const EnumInfo*> elist = enums[ns];
        std::sort(elist.begin(), elist.end(),
                  [](const EnumInfo* a, const EnumInfo* b) { return a->name < b->name; });
        for (const EnumInfo* e : elist) WriteEnum(out, *e);
    }
    // Runs last, when both sets hold all the names gathered above; a name missing from them would
    // be listed again here.
    WriteOtherGlobals(out, state.L(), recorded, modules);
    return out.str();
}

}  // namespace lua
