#pragma once
// The class binder: C++ classes as Lua tables.
//
//   lua::Class<SoundManager>(state, "LuaFramework", "SoundManager")   // LuaFramework.SoundManager
//       .Base<engine::Component>()            // a derived class sees its base's members
//       .Constructor<>()                      // SoundManager.New(): the object belongs to Lua
//       .Method("Play", &SoundManager::Play)  // obj:Play(...); a second Method of the same name is an
//       .Method("Play", &SoundManager::PlayAt)//   overload, chosen by argument count, then argument types
//       .Method("Fade", [](SoundManager& self, double s) { ... })  // a function taking the object first
//       .RawMethod("PlayAll", [](lua_State* L, SoundManager& self) { ... return 0; })  // lua/raw_method.h
//       .Static("Instance", &SoundManager::Instance)               // SoundManager.Instance()
//       .Property("volume", &SoundManager::volume, &SoundManager::SetVolume)  // obj.volume, obj.volume = v
//       .Property("playing", &SoundManager::playing)                          // read-only
//       .Field("m_name", &SoundManager::m_name)                               // read-write member
//       .ReadOnlyField("id", &SoundManager::id)                               // writing it is a Lua error
//       .StaticProperty("count", &SoundManager::Count)
//       .StaticField("maxVoices", &SoundManager::maxVoices);                  // const variables: read-only
//   lua::Enum<Channel>(state, "LuaFramework", "Channel", {{"Music", Channel::Music}, ...});
//   lua::GlobalFunction(state, "", "GetSoundManager", [] { return ...; });  // a function of a namespace
//                                                                          // (or global); overloads too
//
// An empty namespace makes the class (or enum) a global table. Engine objects (Node, Component and
// their subclasses) travel as handles: once destroyed, their properties read nil, IsNull(obj) is true,
// a method call is a Lua error, and the host receives nullptr. Overloads: Lua 5.1 has one number type,
// so overloads that differ only between integer and floating parameters resolve to the first added.
// Bad arguments and C++ exceptions become Lua errors raised after the call's C++ objects are gone.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/engine_log.h"
#include "lua/class_registry.h"
#include "lua/delegate.h"
#include "lua/raw_method.h"
#include "lua/state.h"

namespace lua {

template <class T>
class Class {
  public:
    Class(State& state, std::string_view nameSpace, std::string_view name) {
        if (!state.isOpen()) {
            engine::EngineLog::Error("Lua: cannot bind class " + std::string(name) + " in a closed state");
            return;
        }
        m_registry = &state.classes();
        m_info = &m_registry->GetOrCreate(typeid(T), std::is_base_of_v<engine::Object, T>);
        m_registry->Publish(*m_info, nameSpace, name);
    }

    template <class B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>,
                      "Base<B>: B must be a base class of T");
        if (!m_info) return *this;
        ClassInfo& base = m_registry->GetOrCreate(typeid(B), std::is_base_of_v<engine::Object, B>);
        m_registry->SetBase(*m_info, base,
                            [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

    template <class... A>
    Class& Constructor() {
        static_assert(!std::is_base_of_v<engine::Object, T>,
                      "engine objects are created by the engine, not by Lua");
        return Add(MemberKind::Constructor, "New", std::make_unique<detail::ConstructorCallable<T, A...>>());
    }

    // A member function pointer, or a function/lambda taking the object (T& or T*) first.
    template <class F>
    Class& Method(std::string_view name, F f) {
        return Add(MemberKind::Method, name, MakeMember(std::move(f)));
    }

    // A method that reads its arguments itself: `body(lua_State*, T&)` returns its result count.
    Class& RawMethod(std::string_view name, typename detail::RawMethodCallable<T>::Body body) {
        return Add(MemberKind::Method, name, std::make_unique<detail::RawMethodCallable<T>>(std::move(body)));
    }

    // A static property whose getter pushes its value itself and whose setter reads it at index 1.
    Class& RawStaticProperty(std::string_view name, detail::RawStaticCallable::Body getter,
                             detail::RawStaticCallable::Body setter) {
        Add(MemberKind::StaticGetter, name, std::make_unique<detail::RawStaticCallable>(std::move(getter)));
        return Add(MemberKind::StaticSetter, name,
                   std::make_unique<detail::RawStaticCallable>(std::move(setter)));
    }

    template <class F>
    Class& Static(std::string_view name, F f) {
        return Add(MemberKind::Static, name, detail::MakeFunction(std::move(f)));
    }

    template <class G>
    Class& Property(std::string_view name, G getter) {
        return Add(MemberKind::Getter, name, MakeMember(std::move(getter)));
    }
    template <class G, class S>
    Class& Property(std::string_view name, G getter, S setter) {
        Property(name, std::move(getter));
        return Add(MemberKind::Setter, name, MakeMember(std::move(setter)));
    }

    template <class V, class C>
    Class& Field(std::string_view name, V C::*field) {
        static_assert(std::is_base_of_v<C, T>, "Field: not a member of this class or its bases");
        ReadOnlyField(name, field);
        if constexpr (!std::is_const_v<V>)
            Add(MemberKind::Setter, name, std::make_unique<detail::FieldSetter<T, V>>(field));
        return *this;
    }
    template <class V, class C>
    Class& ReadOnlyField(std::string_view name, V C::*field) {
        static_assert(std::is_base_of_v<C, T>, "ReadOnlyField: not a member of this class or its bases");
        return Add(MemberKind::Getter, name, std::make_unique<detail::FieldGetter<T, V>>(field));
    }

    template <class G>
    Class& StaticProperty(std::string_view name, G getter) {
        return Add(MemberKind::StaticGetter, name, detail::MakeFunction(std::move(getter)));
    }
    template <class G, class S>
    Class& StaticProperty(std::string_view name, G getter, S setter) {
        StaticProperty(name, std::move(getter));
        return Add(MemberKind::StaticSetter, name, detail::MakeFunction(std::move(setter)));
    }

    // A static variable; read-only when it is const.
    template <class V>
    Class& StaticField(std::string_view name, V* variable) {
        Add(MemberKind::StaticGetter, name, std::make_unique<detail::VariableGetter<V>>(variable));
        if constexpr (!std::is_const_v<V>)
            Add(MemberKind::StaticSetter, name, std::make_unique<detail::VariableSetter<V>>(variable));
        return *this;
    }

  private:
    template <class F>
    static std::unique_ptr<detail::Callable> MakeMember(F f) {
        std::unique_ptr<detail::Callable> callable;
        if constexpr (std::is_member_function_pointer_v<F>)
            callable = detail::MakeMethod<T>(f);
        else
            callable = detail::MakeFunction(std::move(f));
        callable->method = true;
        return callable;
    }

    Class& Add(MemberKind kind, std::string_view name, std::unique_ptr<detail::Callable> callable) {
        if (m_info) m_registry->Add(*m_info, kind, name, std::move(callable));
        return *this;
    }

    ClassRegistry* m_registry = nullptr;
    ClassInfo* m_info = nullptr;
};

// A function in a namespace table ("" for a global function); a second one of the same name is an overload.
template <class F>
void GlobalFunction(State& state, std::string_view nameSpace, std::string_view name, F f) {
    if (!state.isOpen()) return;
    state.classes().AddFunction(nameSpace, name, detail::MakeFunction(std::move(f)));
}

// An enumeration as a table of numbers.
template <class E>
void Enum(State& state, std::string_view nameSpace, std::string_view name,
          std::initializer_list<std::pair<std::string_view, E>> values) {
    static_assert(std::is_enum_v<E> || std::is_arithmetic_v<E>, "Enum: enumerators must be enums or numbers");
    if (!state.isOpen()) return;
    std::vector<std::pair<std::string, lua_Number>> numbers;
    for (const auto& [key, value] : values) {
        if constexpr (std::is_enum_v<E>)
            numbers.emplace_back(std::string(key),
                                 static_cast<lua_Number>(static_cast<std::underlying_type_t<E>>(value)));
        else
            numbers.emplace_back(std::string(key), static_cast<lua_Number>(value));
    }
    const std::type_info* type = nullptr;
    if constexpr (std::is_enum_v<E>) type = &typeid(E);
    state.classes().AddEnum(nameSpace, name, type, numbers);
}

}  // namespace lua
