#pragma once
// The userdata that carries a bound C++ object into Lua.
//
// Three kinds: engine objects (Node, Component and their subclasses) travel as an engine::Handle and read
// as nil once destroyed; other objects pushed by pointer are borrowed (their owner keeps them alive while
// Lua may use them); objects made by a bound constructor or returned by value are owned by Lua and deleted
// by the garbage collector.
#include <lua.hpp>

#include <cstdint>
#include <typeinfo>

#include "engine/object.h"

namespace lua {

struct ClassInfo;

namespace detail {

inline constexpr uint64_t kBoxMagic = 0x67686f73745f6f62;  // tags our userdata among foreign ones

struct Box {
    uint64_t magic = kBoxMagic;
    const ClassInfo* cls = nullptr;
    void* ptr = nullptr;                    // the object, as a pointer to `cls`'s type
    engine::Handle<engine::Object> handle;  // engine objects only
    void (*deleter)(void*) = nullptr;       // objects owned by Lua
    bool engineObject = false;

    bool destroyed() const { return engineObject && !handle; }
};

// Our box at `index`, or nullptr for any other value. This is on the path of every bound call, so it
// costs one API call: the magic word tells our userdata from foreign ones. Reading it from a foreign
// userdata is safe: a payload smaller than 8 bytes is followed by more of LuaJIT's own heap, and the
// light userdata that scripts can reach point to live host memory (or are NULL, like cjson.null).
inline Box* ToBox(lua_State* L, int index) {
    auto* box = static_cast<Box*>(lua_touserdata(L, index));
    return box && box->magic == kBoxMagic ? box : nullptr;
}

enum class CastResult { Ok, Nil, Destroyed, WrongType };

// Reads the object at `index` as a pointer to the class `target` (walking up the bases of its class).
CastResult ToObject(lua_State* L, int index, const std::type_info& target, void*& out);

// What the host pushes: the object as its static type, and as its most derived type when polymorphic.
struct ObjectPush {
    void* ptr = nullptr;
    const std::type_info* staticType = nullptr;
    void* mostDerived = nullptr;
    const std::type_info* dynamicType = nullptr;
    engine::Object* engineObject = nullptr;
};

// Pushes a borrowed or engine object (nil when null, destroyed or of a class that is not bound). The same
// object pushed twice gives the same userdata while Lua keeps it.
void PushObject(lua_State* L, const ObjectPush& object);
// Pushes an object that Lua owns from now on; deleted when collected. Nil (and the object deleted) when
// its class is not bound.
void PushOwned(lua_State* L, const std::type_info& type, void* object, void (*deleter)(void*));

template <class T>
void PushPointer(lua_State* L, T* object) {
    using U = std::remove_cv_t<T>;
    ObjectPush push;
    push.ptr = const_cast<U*>(object);
    push.staticType = &typeid(U);
    if (object) {
        if constexpr (std::is_polymorphic_v<U>) {
            push.mostDerived = const_cast<void*>(dynamic_cast<const void*>(object));
            push.dynamicType = &typeid(*object);
        }
        if constexpr (std::is_base_of_v<engine::Object, U>)
            push.engineObject = const_cast<engine::Object*>(static_cast<const engine::Object*>(object));
    }
    PushObject(L, push);
}

// Metamethods and globals of boxes: __gc (deletes owned objects), __tostring, and IsNull(value), true for
// nil and for a destroyed engine object.
int CollectBox(lua_State* L);
int BoxToString(lua_State* L);
int IsNull(lua_State* L);

// Name of the bound class of `type` in the state of L ("LuaFramework.SoundManager"), or the C++ name.
const char* ClassName(lua_State* L, const std::type_info& type);
// Name of what sits at `index` for messages: a bound class name or the Lua type name.
const char* DescribeValue(lua_State* L, int index);

}  // namespace detail
}  // namespace lua
