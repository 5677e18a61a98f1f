#pragma once
// Component types by name, so scenes and node templates described as JSON can create them.
//
//   ComponentRegistry::Register<Spinner>("Spinner").Field("speed", &Spinner::speed);
//
// A field is read from the JSON value of the same name with nlohmann's conversions (bool, numbers,
// strings, vectors of them, and engine::Vector3 from [x, y, z]).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

void from_json(const nlohmann::json& j, Vector3& v);
void from_json(const nlohmann::json& j, Color& c);

class ComponentRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    // Sets one field from a JSON value; returns an error text, empty on success.
    using FieldSetter = std::function<std::string(Component&, const nlohmann::json&)>;

    struct Type {
        std::string name;
        Factory create;
        std::vector<std::pair<std::string, FieldSetter>> fields;
    };

    template <class T>
    class Builder {
      public:
        explicit Builder(Type& type) : m_type(type) {}
        template <class V>
        Builder& Field(const std::string& name, V T::*member) {
            m_type.fields.emplace_back(name,
                                       [member](Component& c, const nlohmann::json& value) -> std::string {
                                           try {
                                               static_cast<T&>(c).*member = value.get<V>();
                                               return {};
                                           } catch (const std::exception& e) {
                                               return e.what();
                                           }
                                       });
            return *this;
        }

      private:
        Type& m_type;
    };

    template <class T>
    static Builder<T> Register(const std::string& name) {
        return Builder<T>(Add(name, [] { return std::make_unique<T>(); }));
    }
    static const Type* Find(const std::string& name);
    // The registered type names, sorted.
    static std::vector<std::string> Names();
    static void Unregister(const std::string& name);

    // Creates a component of the named type with its fields set. Returns null and sets `error` when the
    // type is unknown or a field does not convert; unknown fields are ignored.
    static std::unique_ptr<Component> Create(const std::string& name, const nlohmann::json& fields,
                                             std::string& error);

  private:
    static Type& Add(const std::string& name, Factory factory);
};

}  // namespace engine
