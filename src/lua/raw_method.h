#pragma once
// Raw methods: bound methods that read their Lua arguments themselves (variable argument lists, Lua values
// that the host converts on its own, such as payloads that become JSON).
//
//   lua::Class<Client>(state, "Net", "Client")
//       .RawMethod("Send", [](lua_State* L, Client& self) {
//           const int32_t id = lua::Argument<int32_t>(L, 2);  // argument #1: index 2, after the object
//           ...
//           return 0;                                         // the number of results pushed
//       });
//
// The binder resolves the object exactly as for typed methods (same messages for a bad or destroyed
// object). lua::ArgumentError, thrown by lua::Argument, becomes the typed methods' "bad argument #n to
// 'Class.Method' (... expected, got ...)"; any other exception becomes "'Class.Method' failed: ...". Both
// are raised after the body's C++ objects are gone. The body leaves its arguments on the stack and pushes
// exactly the results it returns (checked in debug builds, as for every bound function). A raw method
// takes any number of arguments, so it has no overloads: give it a name of its own. RawStaticProperty is
// the same for a static property: `get(lua_State*)` pushes the value, `set(lua_State*)` reads it at
// index 1. Main thread only.
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "lua/callable.h"

namespace lua {

// A bad argument at stack index `index`; `expected` names what was wanted ("integer", a class name).
class ArgumentError : public std::runtime_error {
  public:
    ArgumentError(int index, std::string expected)
        : std::runtime_error("bad argument (" + expected + " expected)"),
          m_index(index),
          m_expected(std::move(expected)) {}
    int index() const { return m_index; }
    const std::string& expected() const { return m_expected; }

  private:
    int m_index;
    std::string m_expected;
};

// The value at `index` as a T, converted the way typed parameters are; throws ArgumentError otherwise.
template <class T>
T Argument(lua_State* L, int index) {
    T value{};
    if (!Stack<T>::Get(L, index, value)) throw ArgumentError(index, Stack<T>::Expected(L));
    return value;
}

namespace detail {

// Runs a raw body and turns what it throws into the binder's Lua errors (raised after the catch).
template <class Body>
int RunRawBody(lua_State* L, const Callable& self, Body&& body) {
    std::string expected;
    int badIndex = 0;
    try {
        return body();
    } catch (const ArgumentError& e) {
        badIndex = e.index();
        expected = e.expected();
    } catch (const std::exception& e) {
        return ExceptionError(L, self, e.what());
    } catch (...) {
        return ExceptionError(L, self, nullptr);
    }
    return ArgError(L, self, badIndex, ArgStatus::Bad, expected.c_str());
}

template <class T>
class RawMethodCallable final : public Callable {
  public:
    using Body = std::function<int(lua_State*, T&)>;
    explicit RawMethodCallable(Body body) : m_body(std::move(body)) {
        method = true;
        describe = &DescribeRaw<T&>;
    }
    bool Matches(lua_State*) const override { return true; }
    int Invoke(lua_State* L) const override {
        void* ptr = nullptr;
        if (const CastResult r = ToSelf<T>(L, 1, *this, ptr); r != CastResult::Ok)
            return SelfError<T>(L, *this, 1, r);
        return RunRawBody(L, *this, [&] { return m_body(L, *static_cast<T*>(ptr)); });
    }

  private:
    Body m_body;
};

// The static form: a getter or setter of a class (no object); a setter finds the new value at index 1.
class RawStaticCallable final : public Callable {
  public:
    using Body = std::function<int(lua_State*)>;
    explicit RawStaticCallable(Body body) : m_body(std::move(body)) {
        method = false;
        describe = &DescribeRaw<void>;
    }
    bool Matches(lua_State*) const override { return true; }
    int Invoke(lua_State* L) const override {
        return RunRawBody(L, *this, [&] { return m_body(L); });
    }

  private:
    Body m_body;
};

}  // namespace detail
}  // namespace lua
