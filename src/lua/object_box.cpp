/*
 * Turns C++ objects into Lua userdata and back. PushObject and PushOwned both end in NewBox, which
 * builds a Box inside a new userdata and sets the metatable of its class; ToObject later reads
 * that box as a requested class. Borrowed and engine objects also enter a cache table in the Lua
 * registry, so a later push can find their box, while owned ones carry a deleter for CollectBox to
 * run. Without an open State behind L the push functions give nil.
 */
#include "lua/object_box.h"

#include <new>

#include "lua/class_registry.h"
#include "lua/state.h"

namespace lua::detail {
namespace {

void NewBox(lua_State* L, const ClassInfo& info, void* ptr, engine::Object* engineObject,
            void (*deleter)(void*)) {
    Box* box = new (lua_newuserdata(L, sizeof(Box))) Box();
    box->cls = &info;
    box->ptr = ptr;
    box->deleter = deleter;
    if (engineObject) {
        box->engineObject = true;
        box->handle = engine::Handle<engine::Object>(engineObject);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.metatable);
    lua_setmetatable(L, -2);
}

ClassRegistry* RegistryOf(lua_State* L) {
    State* state = State::From(L);
    return state && state->isOpen() ? &state->classes() : nullptr;
}

}  // namespace

CastResult ToObject(lua_State* L, int index, const std::type_info& target, void*& out) {
    out = nullptr;
    if (lua_isnoneornil(L, index)) return CastResult::Nil;
    const Box* box = ToBox(L, index);
    if (!box || !box->ptr) return CastResult::WrongType;
    // Tested before the walk, so toBase is not run on a dead object. The class is not compared
    // first: a destroyed object of an unrelated class also gives Destroyed.
    if (box->destroyed()) return CastResult::Destroyed;
    void* ptr = box->ptr;
    for (const ClassInfo* cls = box->cls; cls; cls = cls->base) {
        if (*cls->type == target) {
            out = ptr;
            return CastResult::Ok;
        }
        // A base part can lie at another address than the whole object, so the pointer moves along
        // with cls. For a box of class C with base B, whose base is A, a request for A applies two
        // conversions and matches on the third turn.
        if (cls->base) ptr = cls->toBase(ptr);
    }
    return CastResult::WrongType;
}

void PushObject(lua_State* L, const ObjectPush& object) {
    ClassRegistry* registry = RegistryOf(L);
    if (!object.ptr || !registry || (object.engineObject && object.engineObject->IsDestroyed())) {
        lua_pushnil(L);
        return;
    }
    // The most derived bound class wins, so a Component* that is a SoundManager reads as one.
    const ClassInfo* info = object.dynamicType ? registry->Find(*object.dynamicType) : nullptr;
    void* ptr = info ? object.mostDerived : object.ptr;
    if (!info) info = registry->Find(*object.staticType);
    if (!info) {
        registry->WarnUnbound(*object.staticType);
        lua_pushnil(L);
        return;
    }
    // Engine objects are keyed by their engine::Object address, which does not depend on the
    // static type they are pushed as.
    void* key = object.engineObject ? static_cast<void*>(object.engineObject) : ptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, registry->objectCache());
    lua_pushlightuserdata(L, key);
    lua_rawget(L, -2);
    // A cached box is reused only for the same living object; an address can be reused after a delete.
    if (const Box* cached = ToBox(L, -1);
        cached && cached->cls == info && cached->ptr == ptr &&
        (!cached->engineObject || cached->handle.Get() == object.engineObject)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    NewBox(L, *info, ptr, object.engineObject, nullptr);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    // The stack holds cache, box, key, box, so the cache is at -4. A stale entry under the same
    // key is replaced.
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void PushOwned(lua_State* L, const std::type_info& type, void* object, void (*deleter)(void*)) {
    ClassRegistry* registry = RegistryOf(L);
    const ClassInfo* info = registry ? registry->Find(type) : nullptr;
    if (!info) {
        if (registry) registry->WarnUnbound(type);
        // The caller has already given the object away, so it is deleted here when no box can take
        // it.
        deleter(object);
        lua_pushnil(L);
        return;
    }
    NewBox(L, *info, object, nullptr, deleter);
}

int CollectBox(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (!box) return 0;
    void* ptr = box->ptr;
    auto* deleter = box->deleter;
    // Leave an empty box behind: a finalized userdata can still be reached from other finalizers.
    box->ptr = nullptr;
    box->deleter = nullptr;
    // Lua frees userdata memory without running C++ destructors, so the handle is reset by hand.
    box->handle.Reset();
    // From here ToBox rejects the box: a second __gc returns at once and ToObject answers
    // WrongType.
    box->magic = 0;
    if (deleter && ptr) {
        ActiveCall active;  // a destructor may call into Lua from inside the collector
        deleter(ptr);
    }
    return 0;
}

int BoxToString(lua_State* L) {
    const Box* box = ToBox(L, 1);
    if (!box || !box->ptr)
        lua_pushliteral(L, "userdata: released");
    else if (box->destroyed())
        lua_pushfstring(L, "%s: destroyed", box->cls->name.c_str());
    else
        lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->ptr);
    return 1;
}

int IsNull(lua_State* L) {
    const Box* box = ToBox(L, 1);
    lua_pushboolean(L, lua_isnoneornil(L, 1) || (box && (!box->ptr || box->destroyed())));
    return 1;
}

const char* ClassName(lua_State* L, const std::type_info& type) {
    ClassRegistry* registry = RegistryOf(L);
    const ClassInfo* info = registry ? registry->Find(type) : nullptr;
    return info ? info->name.c_str() : type.name();
}

const char* DescribeValue(lua_State* L, int index) {
    if (const Box* box = ToBox(L, index); box && box->ptr) return box->cls->name.c_str();
    return luaL_typename(L, index);
}

}  // namespace lua::detail
