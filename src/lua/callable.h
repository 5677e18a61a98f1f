#pragma once
// The C++ side of a bound function: reading its arguments from Lua, calling it, pushing its results.
//
// Nothing here raises a Lua error. A bound call reports a bad argument or a C++ exception by pushing the
// message and returning -1; the lua_CFunction that dispatched it (callable.cpp) raises the error after
// every C++ object of the call is gone, so no destructor is skipped by Lua's longjmp.
//
// Index: Owned<T> · Callable and OverloadSet · Arg (parameter reading) · PushResult · Invoker ·
// FunctionCallable, MethodCallable, field and variable accessors, ConstructorCallable · Signature and the
// Make... helpers · the dispatching lua_CFunctions.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua/stack.h"
#include "lua/type_description.h"

namespace lua {

// Returned by a bound function: the new object belongs to Lua (deleted when collected).
template <class T>
struct Owned {
    T* object = nullptr;
};

namespace detail {
template <class T>
struct IsBuiltinClass<Owned<T>> : std::true_type {};
}  // namespace detail

template <class T>
struct Stack<Owned<T>> {
    static void Push(lua_State* L, Owned<T> value) {
        if (value.object)
            detail::PushOwned(L, typeid(T), value.object, &detail::Delete<T>);
        else
            lua_pushnil(L);
    }
};

namespace detail {

// One bound function of an overload set.
struct Callable {
    virtual ~Callable();
    // True when every Lua argument has the type of its parameter (used to choose among overloads).
    virtual bool Matches(lua_State* L) const = 0;
    // Returns the number of results, or -1 with an error message pushed.
    virtual int Invoke(lua_State* L) const = 0;

    int arity = 0;                     // Lua arguments it takes, the object included for methods
    bool method = false;               // argument 1 is the object
    bool getter = false;               // on a destroyed engine object it reads nil instead of raising
    const ClassInfo* owner = nullptr;  // the class it was bound on
    int directSlot = -1;               // see AcquireDirect
    std::string name;                  // "Class.member", for messages
    Describer describe = nullptr;      // its parameter and result types, for the API reference
};

struct OverloadSet {
    std::string key;   // the member's name in its table
    std::string name;  // "Class.member", for messages
    std::vector<std::unique_ptr<Callable>> overloads;
};

enum class ArgStatus { Ok, Bad, Destroyed };

// Error results of a bound call: each pushes the message and returns -1, except that a getter called on a
// destroyed engine object pushes nil and returns 1.
int ArgError(lua_State* L, const Callable& callable, int index, ArgStatus status, const char* expected);
int ExceptionError(lua_State* L, const Callable& callable, const char* what);

// How one parameter type is read: through Stack<T>, or, for bound classes taken by value or reference,
// as a pointer to the object inside the userdata.
template <class A, class Enable = void>
struct Arg {
    using Storage = std::remove_cvref_t<A>;
    static_assert(!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>,
                  "non-const reference parameters are supported for bound classes only");
    static ArgStatus Get(lua_State* L, int index, Storage& out) {
        return Stack<Storage>::Get(L, index, out) ? ArgStatus::Ok : ArgStatus::Bad;
    }
    static bool Is(lua_State* L, int index) { return Stack<Storage>::Is(L, index); }
    static A Pass(Storage& value) {
        if constexpr (std::is_lvalue_reference_v<A>)
            return value;
        else
            return std::move(value);
    }
    static const char* Expected(lua_State* L) { return Stack<Storage>::Expected(L); }
};

template <class A>
struct Arg<A, std::enable_if_t<kIsBoundClass<std::remove_cvref_t<A>>>> {
    using U = std::remove_cvref_t<A>;
    using Storage = U*;
    static ArgStatus Get(lua_State* L, int index, Storage& out) {
        void* ptr = nullptr;
        const CastResult result = ToObject(L, index, typeid(U), ptr);
        out = static_cast<U*>(ptr);
        if (result == CastResult::Destroyed) return ArgStatus::Destroyed;
        return result == CastResult::Ok ? ArgStatus::Ok : ArgStatus::Bad;
    }
    static bool Is(lua_State* L, int index) {
        void* ptr = nullptr;
        return ToObject(L, index, typeid(U), ptr) == CastResult::Ok;
    }
    static A Pass(Storage& value) {
        if constexpr (std::is_rvalue_reference_v<A>)
            return std::move(*value);
        else
            return *value;
    }
    static const char* Expected(lua_State* L) { return ClassName(L, typeid(U)); }
};

// Pushes a result: references to bound objects are borrowed, values of bound classes are copied,
// tuples give several results.
template <class R>
int PushResult(lua_State* L, R&& result) {
    using D = std::remove_cvref_t<R>;
    if constexpr (IsTuple<D>::value) {
        std::apply(
            [L](auto&&... item) { (PushResult<decltype(item)>(L, std::forward<decltype(item)>(item)), ...); },
            std::forward<R>(result));
        return static_cast<int>(std::tuple_size_v<D>);
    } else if constexpr (std::is_lvalue_reference_v<R> && kIsBoundClass<D>) {
        PushPointer(L, &result);
        return 1;
    } else {
        Stack<D>::Push(L, std::forward<R>(result));
        return 1;
    }
}

// Reads the parameters A... from Lua indices first, first + 1, ... and calls `call` with them.
template <class R, class... A>
struct Invoker {
    template <class Call>
    static int Run(lua_State* L, const Callable& callable, int first, Call&& call) {
        return RunWith(L, callable, first, call, std::index_sequence_for<A...>{});
    }
    static bool Matches(lua_State* L, int first) {
        return MatchWith(L, first, std::index_sequence_for<A...>{});
    }

  private:
    template <size_t... I>
    static bool MatchWith([[maybe_unused]] lua_State* L, [[maybe_unused]] int first,
                          std::index_sequence<I...>) {
        return (Arg<A>::Is(L, first + static_cast<int>(I)) && ...);
    }

    template <class Call, size_t... I>
    static int RunWith(lua_State* L, const Callable& callable, [[maybe_unused]] int first, Call& call,
                       std::index_sequence<I...>) {
        try {
            std::tuple<typename Arg<A>::Storage...> args;
            if constexpr (sizeof...(A) > 0) {
                int bad = -1;
                ArgStatus status = ArgStatus::Ok;
                auto read = [&]<size_t J>(std::integral_constant<size_t, J>) {
                    if (bad >= 0) return;
                    using AJ = std::tuple_element_t<J, std::tuple<A...>>;
                    status = Arg<AJ>::Get(L, first + static_cast<int>(J), std::get<J>(args));
                    if (status != ArgStatus::Ok) bad = static_cast<int>(J);
                };
                (read(std::integral_constant<size_t, I>{}), ...);
                if (bad >= 0) {
                    using Expected = const char* (*)(lua_State*);
                    static constexpr Expected kExpected[] = {&Arg<A>::Expected...};
                    return ArgError(L, callable, first + bad, status, kExpected[bad](L));
                }
            }
            if constexpr (std::is_void_v<R>) {
                call(Arg<A>::Pass(std::get<I>(args))...);
                return 0;
            } else {
                return PushResult<R>(L, call(Arg<A>::Pass(std::get<I>(args))...));
            }
        } catch (const std::exception& e) {
            return ExceptionError(L, callable, e.what());
        } catch (...) {
            return ExceptionError(L, callable, nullptr);
        }
    }
};

// A free or static function, or any callable; Lua arguments start at 1. A method written as a function
// takes the object as its first parameter (`[](Foo& self, int n) {...}`).
template <class F, class R, class... A>
class FunctionCallable final : public Callable {
  public:
    explicit FunctionCallable(F f) : m_f(std::move(f)) {
        arity = static_cast<int>(sizeof...(A));
        describe = &DescribeSignature<R, A...>;
    }
    bool Matches(lua_State* L) const override { return Invoker<R, A...>::Matches(L, 1); }
    int Invoke(lua_State* L) const override {
        return Invoker<R, A...>::Run(L, *this, 1, [this](auto&&... a) -> decltype(auto) {
            return std::invoke(m_f, std::forward<decltype(a)>(a)...);
        });
    }

  private:
    mutable F m_f;
};

// The object at `index` as a T: directly when it is of the callable's own class (the common case),
// else through its class's bases.
template <class T>
CastResult ToSelf(lua_State* L, int index, const Callable& callable, void*& out) {
    if (const Box* box = ToBox(L, index);
        box && box->cls == callable.owner && box->ptr && !box->destroyed()) {
        out = box->ptr;
        return CastResult::Ok;
    }
    return ToObject(L, index, typeid(T), out);
}

// The error result for a wrong or destroyed object.
template <class T>
int SelfError(lua_State* L, const Callable& callable, int index, CastResult result) {
    return ArgError(L, callable, index,
                    result == CastResult::Destroyed ? ArgStatus::Destroyed : ArgStatus::Bad,
                    ClassName(L, typeid(T)));
}

// A member function; argument 1 is the object.
template <class T, class M, class R, class... A>
class MethodCallable final : public Callable {
  public:
    explicit MethodCallable(M m) : m_method(m) {
        arity = 1 + static_cast<int>(sizeof...(A));
        method = true;
        describe = &DescribeSignature<R, T&, A...>;
    }
    bool Matches(lua_State* L) const override {
        void* self = nullptr;
        return ToSelf<T>(L, 1, *this, self) == CastResult::Ok && Invoker<R, A...>::Matches(L, 2);
    }
    int Invoke(lua_State* L) const override {
        void* ptr = nullptr;
        if (const CastResult r = ToSelf<T>(L, 1, *this, ptr); r != CastResult::Ok)
            return SelfError<T>(L, *this, 1, r);
        T* self = static_cast<T*>(ptr);
        return Invoker<R, A...>::Run(L, *this, 2, [this, self](auto&&... a) -> decltype(auto) {
            return (self->*m_method)(std::forward<decltype(a)>(a)...);
        });
    }

  private:
    M m_method;
};

// Field access: getter (object) and setter (object, value).
template <class T, class V>
class FieldGetter final : public Callable {
  public:
    explicit FieldGetter(V T::*field) : m_field(field) {
        arity = 1;
        method = true;
        describe = &DescribeSignature<const V&, T&>;
    }
    bool Matches(lua_State*) const override { return true; }
    int Invoke(lua_State* L) const override {
        void* ptr = nullptr;
        if (const CastResult r = ToSelf<T>(L, 1, *this, ptr); r != CastResult::Ok)
            return SelfError<T>(L, *this, 1, r);
        try {
            Stack<std::remove_cv_t<V>>::Push(L, static_cast<T*>(ptr)->*m_field);
            return 1;
        } catch (const std::exception& e) {
            return ExceptionError(L, *this, e.what());
        } catch (...) {
            return ExceptionError(L, *this, nullptr);
        }
    }

  private:
    V T::*m_field;
};

template <class T, class V>
class FieldSetter final : public Callable {
  public:
    explicit FieldSetter(V T::*field) : m_field(field) {
        arity = 2;
        method = true;
        describe = &DescribeSignature<void, T&, const V&>;
    }
    bool Matches(lua_State*) const override { return true; }
    int Invoke(lua_State* L) const override {
        void* ptr = nullptr;
        if (const CastResult r = ToSelf<T>(L, 1, *this, ptr); r != CastResult::Ok)
            return SelfError<T>(L, *this, 1, r);
        T* self = static_cast<T*>(ptr);
        return Invoker<void, const V&>::Run(L, *this, 2,
                                            [this, self](const V& value) { self->*m_field = value; });
    }

  private:
    V T::*m_field;
};

// A static variable: getter () and setter (value).
template <class V>
class VariableGetter final : public Callable {
  public:
    explicit VariableGetter(V* variable) : m_variable(variable) { describe = &DescribeSignature<const V&>; }
    bool Matches(lua_State*) const override { return true; }
    int Invoke(lua_State* L) const override {
        return Invoker<const V&>::Run(L, *this, 1, [this]() -> const V& { return *m_variable; });
    }

  private:
    V* m_variable;
};

template <class V>
class VariableSetter final : public Callable {
  public:
    explicit VariableSetter(V* variable) : m_variable(variable) {
        arity = 1;
        describe = &DescribeSignature<void, const V&>;
    }
    bool Matches(lua_State*) const override { return true; }
    int Invoke(lua_State* L) const override {
        return Invoker<void, const V&>::Run(L, *this, 1, [this](const V& value) { *m_variable = value; });
    }

  private:
    V* m_variable;
};

// A constructor: the new object belongs to Lua.
template <class T, class... A>
class ConstructorCallable final : public Callable {
  public:
    ConstructorCallable() {
        arity = static_cast<int>(sizeof...(A));
        describe = &DescribeSignature<Owned<T>, A...>;
    }
    bool Matches(lua_State* L) const override { return Invoker<void, A...>::Matches(L, 1); }
    int Invoke(lua_State* L) const override {
        return Invoker<Owned<T>, A...>::Run(
            L, *this, 1, [](auto&&... a) { return Owned<T>{new T(std::forward<decltype(a)>(a)...)}; });
    }
};

// Signature deduction: function pointers, member function pointers and callables with one operator().
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    template <class F>
    static std::unique_ptr<Callable> Make(F f) {
        return std::make_unique<FunctionCallable<F, R, A...>>(std::move(f));
    }
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)> {};  // a lambda's operator()
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)> {};  // a mutable lambda's operator()

// Makes the callable of a function-like value: a function pointer or a callable object.
template <class F>
std::unique_ptr<Callable> MakeFunction(F f) {
    return Signature<F>::Make(std::move(f));
}

// Makes the callable of a member function pointer of T (or of one of T's bases).
template <class T, class R, class B, class... A>
std::unique_ptr<Callable> MakeMethod(R (B::*m)(A...)) {
    return std::make_unique<MethodCallable<T, R (B::*)(A...), R, A...>>(m);
}
template <class T, class R, class B, class... A>
std::unique_ptr<Callable> MakeMethod(R (B::*m)(A...) const) {
    return std::make_unique<MethodCallable<T, R (B::*)(A...) const, R, A...>>(m);
}
template <class T, class R, class B, class... A>
std::unique_ptr<Callable> MakeMethod(R (B::*m)(A...) noexcept) {
    return std::make_unique<MethodCallable<T, R (B::*)(A...) noexcept, R, A...>>(m);
}
template <class T, class R, class B, class... A>
std::unique_ptr<Callable> MakeMethod(R (B::*m)(A...) const noexcept) {
    return std::make_unique<MethodCallable<T, R (B::*)(A...) const noexcept, R, A...>>(m);
}

// lua_CFunctions that dispatch to callables (upvalue 1: the Callable or OverloadSet as light userdata).
int CallSingle(lua_State* L);
int CallOverloads(lua_State* L);

// A lua_CFunction of its own for one callable, so a call costs no upvalue read (an API call). There are
// kDirectSlots of them for the whole process; nullptr when all are taken (CallSingle serves then). The
// callable keeps its slot until it is destroyed, which happens only after its lua_State was closed.
// Main thread only.
inline constexpr int kDirectSlots = 2048;
lua_CFunction AcquireDirect(Callable* callable);

}  // namespace detail
}  // namespace lua
