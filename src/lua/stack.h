#pragma once
// Conversions between C++ values and the Lua stack.
//
// Stack<T> has, for each supported type:
//   Push(L, value)      pushes one value
//   Is(L, index)        the Lua value has exactly the matching type (used to choose among overloads)
//   Get(L, index, out)  converts, the way Lua converts (numbers from numeric strings, any value to bool);
//                       false when the value cannot become a T
//   Expected(L)         what a T is called in error messages
// Supported: bool, integers (range-checked), floating point, enums (as numbers), std::string,
// std::string_view and const char* (valid while the value stays on the stack), Nil / nullptr, Value,
// Reference, Function, Table, std::optional<T>, engine::Handle<T> and pointers to bound classes (nil when
// null or destroyed), bound classes by value (a copy owned by Lua). std::function is in lua/delegate.h.
// None of them raises a Lua error, so they are safe inside code that owns C++ objects.
//
// Index: scalar and string conversions · references and values · bound objects, handles, optionals ·
// PushArg · the call templates of Function and Table.
#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "lua/object_box.h"
#include "lua/reference.h"

namespace lua {

// Pushes nil; also a placeholder argument.
struct Nil {};

namespace detail {

template <class T>
struct IsBuiltinClass : std::false_type {};
template <>
struct IsBuiltinClass<std::string> : std::true_type {};
template <>
struct IsBuiltinClass<std::string_view> : std::true_type {};
template <>
struct IsBuiltinClass<Nil> : std::true_type {};
template <>
struct IsBuiltinClass<Value> : std::true_type {};
template <>
struct IsBuiltinClass<Reference> : std::true_type {};
template <>
struct IsBuiltinClass<Function> : std::true_type {};
template <>
struct IsBuiltinClass<Table> : std::true_type {};
template <class T>
struct IsBuiltinClass<engine::Handle<T>> : std::true_type {};
template <class T>
struct IsBuiltinClass<std::optional<T>> : std::true_type {};
template <class... T>
struct IsBuiltinClass<std::tuple<T...>> : std::true_type {};
template <class S>
struct IsBuiltinClass<std::function<S>> : std::true_type {};

template <class T>
void Delete(void* object) {
    delete static_cast<T*>(object);
}

template <class T>
bool ToIntegral(lua_State* L, int index, T& out) {
    int isNumber = 0;
    const double value = std::trunc(lua_tonumberx(L, index, &isNumber));
    if (!isNumber) return false;
    const double high = std::ldexp(1.0, std::numeric_limits<T>::digits);  // max + 1, exactly
    const double low = std::is_signed_v<T> ? -high : 0.0;
    if (!(value >= low && value < high)) return false;  // out of range, or NaN
    out = static_cast<T>(value);
    return true;
}

}  // namespace detail

// A class bound with lua::Class (anything that is not one of the conversions above).
template <class T>
inline constexpr bool kIsBoundClass = std::is_class_v<T> && !detail::IsBuiltinClass<T>::value;

// Bound classes by value: the copy belongs to Lua.
template <class T, class Enable>
struct Stack {
    static_assert(kIsBoundClass<T>, "no Lua conversion for this type (std::function needs lua/delegate.h)");
    static void Push(lua_State* L, const T& value) {
        detail::PushOwned(L, typeid(T), new T(value), &detail::Delete<T>);
    }
    static void Push(lua_State* L, T&& value) {
        detail::PushOwned(L, typeid(T), new T(std::move(value)), &detail::Delete<T>);
    }
};

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int index, bool& out) {
        out = lua_toboolean(L, index) != 0;
        return true;
    }
    static const char* Expected(lua_State*) { return "boolean"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
    static bool Get(lua_State* L, int index, T& out) { return detail::ToIntegral(L, index, out); }
    static const char* Expected(lua_State*) { return "integer"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
    static bool Get(lua_State* L, int index, T& out) {
        int isNumber = 0;
        const double value = lua_tonumberx(L, index, &isNumber);
        if (!isNumber) return false;
        if constexpr (std::numeric_limits<T>::max() >= std::numeric_limits<double>::max()) {
            out = static_cast<T>(value);
        } else {
            // Finite values beyond the type's range become infinities instead of an undefined conversion.
            constexpr double kMax = std::numeric_limits<T>::max();
            out = std::isfinite(value) && std::fabs(value) > kMax
                      ? std::copysign(std::numeric_limits<T>::infinity(), value)
                      : static_cast<T>(value);
        }
        return true;
    }
    static const char* Expected(lua_State*) { return "number"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Under = std::underlying_type_t<T>;
    static void Push(lua_State* L, T value) {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<Under>(value)));
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
    static bool Get(lua_State* L, int index, T& out) {
        Under value{};
        if (!detail::ToIntegral(L, index, value)) return false;
        out = static_cast<T>(value);
        return true;
    }
    static const char* Expected(lua_State*) { return "integer"; }
};

template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static bool Get(lua_State* L, int index, std::string_view& out) {
        if (!lua_isstring(L, index)) return false;
        size_t size = 0;
        const char* data = lua_tolstring(L, index, &size);
        out = std::string_view(data, size);
        return true;
    }
    static const char* Expected(lua_State*) { return "string"; }
};

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static bool Get(lua_State* L, int index, std::string& out) {
        std::string_view view;
        if (!Stack<std::string_view>::Get(L, index, view)) return false;
        out.assign(view);
        return true;
    }
    static const char* Expected(lua_State*) { return "string"; }
};

template <>
struct Stack<const char*> {
    static void Push(lua_State* L, const char* value) {
        if (value)
            lua_pushstring(L, value);
        else
            lua_pushnil(L);
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static bool Get(lua_State* L, int index, const char*& out) {
        if (!lua_isstring(L, index)) return false;
        out = lua_tostring(L, index);
        return true;
    }
    static const char* Expected(lua_State*) { return "string"; }
};

template <>
struct Stack<Nil> {
    static void Push(lua_State* L, Nil) { lua_pushnil(L); }
};

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct Stack<Value> {
    static void Push(lua_State* L, const Value& value) { value.Push(L); }
    static bool Is(lua_State*, int) { return true; }
    static bool Get(lua_State* L, int index, Value& out) {
        out = Value::From(L, index);
        return true;
    }
    static const char* Expected(lua_State*) { return "value"; }
};

template <>
struct Stack<Reference> {
    static void Push(lua_State* L, const Reference& value) { value.Push(L); }
    static bool Is(lua_State*, int) { return true; }
    static bool Get(lua_State* L, int index, Reference& out) {
        out = lua_isnoneornil(L, index) ? Reference() : Reference(L, index);
        return true;
    }
    static const char* Expected(lua_State*) { return "value"; }
};

namespace detail {
// Function and Table: their Lua type, or nil for an empty reference.
template <class R, int kType>
struct TypedReferenceStack {
    static void Push(lua_State* L, const R& value) { value.Push(L); }
    static bool Is(lua_State* L, int index) {
        return lua_isnoneornil(L, index) || lua_type(L, index) == kType;
    }
    static bool Get(lua_State* L, int index, R& out) {
        if (lua_isnoneornil(L, index)) {
            out = R();
            return true;
        }
        if (lua_type(L, index) != kType) return false;
        out = R(L, index);
        return true;
    }
    static const char* Expected(lua_State*) { return kType == LUA_TFUNCTION ? "function" : "table"; }
};
}  // namespace detail

template <>
struct Stack<Function> : detail::TypedReferenceStack<Function, LUA_TFUNCTION> {};
template <>
struct Stack<Table> : detail::TypedReferenceStack<Table, LUA_TTABLE> {};

// Pointers to bound classes: nil reads as nullptr, and so does a destroyed engine object.
template <class T>
struct Stack<T*, std::enable_if_t<kIsBoundClass<std::remove_cv_t<T>>>> {
    using U = std::remove_cv_t<T>;
    static void Push(lua_State* L, T* value) { detail::PushPointer(L, value); }
    static bool Is(lua_State* L, int index) {
        void* ptr = nullptr;
        return detail::ToObject(L, index, typeid(U), ptr) != detail::CastResult::WrongType;
    }
    static bool Get(lua_State* L, int index, T*& out) {
        void* ptr = nullptr;
        if (detail::ToObject(L, index, typeid(U), ptr) == detail::CastResult::WrongType) return false;
        out = static_cast<U*>(ptr);
        return true;
    }
    static const char* Expected(lua_State* L) { return detail::ClassName(L, typeid(U)); }
};

template <class T>
struct Stack<engine::Handle<T>> {
    static void Push(lua_State* L, const engine::Handle<T>& value) { detail::PushPointer(L, value.Get()); }
    static bool Is(lua_State* L, int index) { return Stack<T*>::Is(L, index); }
    static bool Get(lua_State* L, int index, engine::Handle<T>& out) {
        T* ptr = nullptr;
        if (!Stack<T*>::Get(L, index, ptr)) return false;
        out = engine::Handle<T>(ptr);
        return true;
    }
    static const char* Expected(lua_State* L) { return Stack<T*>::Expected(L); }
};

template <class T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& value) {
        if (value)
            Stack<T>::Push(L, *value);
        else
            lua_pushnil(L);
    }
    static bool Is(lua_State* L, int index) { return lua_isnoneornil(L, index) || Stack<T>::Is(L, index); }
    static bool Get(lua_State* L, int index, std::optional<T>& out) {
        if (lua_isnoneornil(L, index)) {
            out.reset();
            return true;
        }
        T value{};
        if (!Stack<T>::Get(L, index, value)) return false;
        out = std::move(value);
        return true;
    }
    static const char* Expected(lua_State* L) { return Stack<T>::Expected(L); }
};

namespace detail {
// Pushes an argument of a host -> Lua call. Engine objects and other non-copyable bound objects go by
// identity; other bound values are copied, so Lua never holds a pointer to the caller's temporary.
template <class A>
void PushArg(lua_State* L, A&& arg) {
    using D = std::decay_t<A>;
    if constexpr (kIsBoundClass<D> &&
                  (std::is_base_of_v<engine::Object, D> || !std::is_copy_constructible_v<D>))
        PushPointer(L, &arg);
    else
        Stack<D>::Push(L, std::forward<A>(arg));
}
}  // namespace detail

// ------------------------------------------------------------------------- reference call templates

template <class Read, class... Args>
bool Function::CallWith(Read&& read, Args&&... args) const {
    lua_State* L = Acquire();
    if (!L) return false;
    int base = lua_gettop(L);
    const int handler = detail::PrepareHandler(L, base);
    const int function = handler > base ? base + 2 : base + 1;
    PushOnMainThread(L);
    (detail::PushArg(L, std::forward<Args>(args)), ...);
    if (!detail::ProtectedCall(L, handler, static_cast<int>(sizeof...(Args)))) {
        lua_settop(L, base);
        return false;
    }
    const int top = lua_gettop(L);
    read(L, function, top);
    if (top != base) lua_settop(L, base);
    return true;
}

template <class... Args>
std::optional<std::vector<Value>> Function::Call(Args&&... args) const {
    std::optional<std::vector<Value>> results;
    CallWith([&](lua_State* L, int first, int top) { results = detail::ReadResults(L, first, top); },
             std::forward<Args>(args)...);
    return results;
}

template <class T, class K>
std::optional<T> Table::Get(const K& key) const {
    lua_State* L = Acquire();
    if (!L) return std::nullopt;
    Push(L);
    detail::PushArg(L, key);
    lua_rawget(L, -2);
    std::optional<T> out;
    if (!lua_isnil(L, -1)) {
        T value{};
        if (Stack<T>::Get(L, -1, value)) out = std::move(value);
    }
    lua_pop(L, 2);
    return out;
}

template <class K, class V>
void Table::Set(const K& key, V&& value) const {
    lua_State* L = Acquire();
    if (!L) return;
    Push(L);
    detail::PushArg(L, key);
    // A nil or NaN key would raise an error outside any protected call.
    if (lua_isnil(L, -1) || (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1)))) {
        lua_pop(L, 2);
        return;
    }
    detail::PushArg(L, std::forward<V>(value));
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace lua
