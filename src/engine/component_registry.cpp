/*
 * Keeps a process-wide table from type names to factories and field setters, and builds components
 * from JSON with it. A type is added first and its fields are appended through the returned
 * reference, which a map keeps valid while other types come and go.
 */
#include "engine/component_registry.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, ComponentRegistry::Type>& Types() {
    static std::map<std::string, ComponentRegistry::Type> types;
    return types;
}
}  // namespace

void from_json(const nlohmann::json& j, Vector3& v) {
    // A third element is optional, so [1, 2] gives z = 0. A shorter array makes at() throw, which
    // a setter made by Builder::Field turns into its error text.
    v = {j.at(0).get<float>(), j.at(1).get<float>(), j.size() > 2 ? j.at(2).get<float>() : 0.0f};
}

void from_json(const nlohmann::json& j, Color& c) {
    c = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(),
         j.size() > 3 ? j.at(3).get<float>() : 1.0f};
}

ComponentRegistry::Type& ComponentRegistry::Add(const std::string& name, Factory factory) {
    Type& t = Types()[name];
    // Registering a name again replaces the factory and drops the fields of the earlier
    // registration.
    t = Type{name, std::move(factory), {}};
    return t;
}

const ComponentRegistry::Type* ComponentRegistry::Find(const std::string& name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& [name, type] : Types()) names.push_back(name);
    return names;
}

void ComponentRegistry::Unregister(const std::string& name) {
    Types().erase(name);
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name, const nlohmann::json& fields,
                                                     std::string& error) {
    const Type* type = Find(name);
    if (!type) {
        error = "unknown component type \"" + name + "\"";
        return nullptr;
    }
    std::unique_ptr<Component> component = type->create();
    if (fields.is_object()) {
        for (const auto& [fieldName, setter] : type->fields) {
            auto it = fields.find(fieldName);
            if (it == fields.end()) continue;
            // The first failing field ends the creation, and the partly filled component is
            // destroyed on return.
            if (std::string e = setter(*component, *it); !e.empty()) {
                error = "component \"" + name + "\" field \"" + fieldName + "\": " + e;
                return nullptr;
            }
        }
    }
    return component;
}

}  // namespace engine
