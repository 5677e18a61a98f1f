#pragma once
// What the parameters and results of a bound function are, for the API reference.
//
// Each bound function keeps one `Describer`: a function that lists its parameter and result types. It
// runs only when a reference is made, so binding costs one pointer per function. Bound classes and enums
// are kept as C++ types and named by the registry when the reference is written, because a class may be
// bound after the functions that take it. A binding with a Stack<T> of its own specializes
// detail::Describe<T> beside it, so the reference names what the scripts receive.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "lua/stack.h"

namespace lua {

template <class T>
struct Owned;

struct TypeDescription {
    std::string_view lua;                  // a Lua type ("integer", "string", "any"), or empty for `type`
    const std::type_info* type = nullptr;  // a bound class or enum, named by the registry
    bool optional = false;                 // nil is accepted or returned
};

struct SignatureDescription {
    std::vector<TypeDescription> parameters;  // the object first for methods, properties and fields
    std::vector<TypeDescription> results;
    bool variadic = false;  // reads its arguments itself (raw methods): any further arguments, any results
};

using Describer = void (*)(SignatureDescription&);

namespace detail {

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

template <class T, class Enable = void>
struct Describe {
    // Bound classes by value or reference.
    static TypeDescription Get() { return {{}, &typeid(T)}; }
};
template <>
struct Describe<bool> {
    static TypeDescription Get() { return {"boolean"}; }
};
template <class T>
struct Describe<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static TypeDescription Get() { return {"integer"}; }
};
template <class T>
struct Describe<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static TypeDescription Get() { return {"number"}; }
};
template <class T>
struct Describe<T, std::enable_if_t<std::is_enum_v<T>>> {
    static TypeDescription Get() { return {"integer", &typeid(T)}; }
};
template <>
struct Describe<std::string> {
    static TypeDescription Get() { return {"string"}; }
};
template <>
struct Describe<std::string_view> : Describe<std::string> {};
template <>
struct Describe<const char*> : Describe<std::string> {};
template <>
struct Describe<Value> {
    static TypeDescription Get() { return {"any"}; }
};
template <>
struct Describe<Reference> : Describe<Value> {};
template <>
struct Describe<Function> {
    static TypeDescription Get() { return {"function", nullptr, true}; }
};
template <class S>
struct Describe<std::function<S>> : Describe<Function> {};
template <>
struct Describe<Table> {
    static TypeDescription Get() { return {"table", nullptr, true}; }
};
template <>
struct Describe<Nil> {
    static TypeDescription Get() { return {"nil"}; }
};
template <>
struct Describe<std::nullptr_t> : Describe<Nil> {};
template <class T>
struct Describe<T*, std::enable_if_t<kIsBoundClass<std::remove_cv_t<T>>>> {
    static TypeDescription Get() { return {{}, &typeid(std::remove_cv_t<T>), true}; }
};
template <class T>
struct Describe<engine::Handle<T>> : Describe<T*> {};
template <class T>
struct Describe<Owned<T>> {
    static TypeDescription Get() { return {{}, &typeid(T)}; }
};
template <class T>
struct Describe<std::optional<T>> {
    static TypeDescription Get() {
        TypeDescription d = Describe<std::remove_cvref_t<T>>::Get();
        d.optional = true;
        return d;
    }
};

template <class R>
void AddResults(std::vector<TypeDescription>& out) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (IsTuple<D>::value) {
        [&]<size_t... I>(std::index_sequence<I...>) {
            (AddResults<std::tuple_element_t<I, D>>(out), ...);
        }
        (std::make_index_sequence<std::tuple_size_v<D>>{});
    } else {
        out.push_back(Describe<D>::Get());
    }
}

template <class R, class... A>
void DescribeSignature(SignatureDescription& out) {
    (out.parameters.push_back(Describe<std::remove_cvref_t<A>>::Get()), ...);
    AddResults<R>(out.results);
}

// A raw function: the object (when it has one), then whatever it reads.
template <class T>
void DescribeRaw(SignatureDescription& out) {
    if constexpr (!std::is_void_v<T>) out.parameters.push_back(Describe<std::remove_cvref_t<T>>::Get());
    out.variadic = true;
}

}  // namespace detail
}  // namespace lua
